#pragma once

#include <tk/shell/animation.h>

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class TextCaret;

// The six-cell code field over the given text controller (kept by the caller, never shown): each
// cell a box of 50 × 50 with radius 16 and the fields' outline, on the theme's input fill, spread
// across the field's width. The characters show as typed (any character, nothing masked); a
// character that enters a cell fades in over 300 ms. A paste fills the cells from the first one
// with at most six characters. Enter emits submitted(); the caller decides what it does.
class CustomInputCode : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLength = 6;
    static constexpr int kCellSide = 50;
    static constexpr double kCellRadius = 16;
    static constexpr tk::milliseconds kFadeIn{300};

    explicit CustomInputCode(QLineEdit *controller, QWidget *parent = nullptr);

    QLineEdit *controller() const { return _controller; }
    // Where cell `index` (0 to 5) is drawn.
    QRectF cellRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void submitted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void _append(const QString &typed);
    void _paste();
    void _textChanged(const QString &text);

    QPointer<QLineEdit> _controller;
    QString _shown;          // the text the cells show
    int _fadingFrom = kLength; // cells from here on fade in
    double _fade = 1;
    tk::Animation _fadeAnimation;
    TextCaret *_caret;
};

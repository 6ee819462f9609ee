#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace tk {
class Pressable;
}

// A one-line search field of 380 × 40 on `fillColor` with rounded corners and no border: a white
// magnifier at the start, white text, and at the end a clear control that shows and answers only
// while `showClear` is on. `hintText` arrives translated. Every edit of the text calls onChanged
// with the whole text; the clear control calls onClear. The input focus leaves the field with
// Escape and with a press anywhere outside it.
class SimplySearchBar : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSize{380, 40};

    SimplySearchBar(bool showClear, QColor fillColor, const QString &hintText,
                    std::function<void(const QString &)> onChanged, std::function<void()> onClear,
                    QWidget *parent = nullptr);
    ~SimplySearchBar() override;

    // The text and the input focus of the field (what the caller reads, clears and focuses).
    QLineEdit *field() const { return _field; }
    tk::Pressable *clearControl() const { return _clear; }

    bool showClear() const { return _showClear; }
    void setShowClear(bool show);
    void setHintText(const QString &hintText);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class ClearControl;
    void _applyStyle();
    void _followPressesOutside(bool follow);

    bool _showClear;
    QColor _fillColor;
    std::function<void(const QString &)> _onChanged;
    QLineEdit *_field;
    tk::Pressable *_clear;
    bool _followingPresses = false;
};

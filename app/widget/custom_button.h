#pragma once

#include <tk/shell/animation.h>
#include <tk/clock.h>

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

// The console's button: a face of width × 55 (380 when no width is given) with radius 16, in
// `color`, showing a white bold text or, while loading, a white spinner. Without an action it is
// disabled: it ignores taps and its face is `color` at 80 % opacity. A loading button with an
// action stays enabled. A change of width animates over 200 ms.
class CustomButton : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDefaultWidth = 380;
    static constexpr double kHeight = 55;
    static constexpr double kRadius = 16;

    CustomButton(std::function<void()> onPressed, std::optional<double> width, const QString &text, bool isLoading,
                 const QColor &color, QWidget *parent = nullptr);
    ~CustomButton() override;

    void setOnPressed(std::function<void()> onPressed);
    void setWidth(std::optional<double> width);
    void setText(const QString &text);
    void setLoading(bool isLoading);
    void setColor(const QColor &color);

    bool isDisabled() const { return !m_onPressed; }
    bool isLoading() const { return m_loading; }
    QString text() const { return m_text; }
    // The width the box animates to, and the width it has now.
    double targetWidth() const { return m_width.value_or(kDefaultWidth); }
    double currentWidth() const { return m_current; }
    // Where the face is drawn, inside the outer margin.
    QRectF faceRect() const;
    // The face colour: `color`, or `color` at 80 % opacity when disabled.
    QColor faceColor() const;
    // The spinner's box (28 × 30, centred on the face); empty when not loading.
    QRectF spinnerRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void press();
    void updateSpinnerTimer();
    void resizeToCurrent();

    std::function<void()> m_onPressed;
    std::optional<double> m_width;
    QString m_text;
    bool m_loading;
    QColor m_color;
    double m_current;
    bool m_pressed = false;
    bool m_hover = false;
    tk::Animation m_widthAnimation;
    tk::Timer m_spinnerTimer;
    QDateTime m_spinnerStart;
};

#pragma once

#include <tk/shell/animation.h>
#include <tk/clock.h>
#include <tk/views/pressable.h>

#include "widget/spinner.h"

#include <QColor>

#include <functional>
#include <optional>

// The console's button: a face of width × 55 (380 when no width is given) with radius 16, in
// `color`, showing a white bold text or, while loading, a white spinner. Made without an action it
// is disabled: it ignores taps and its face is `color` at 80 % opacity. A loading button keeps the
// enabled face and takes no press while its action is at work. A change of width animates over
// 200 ms. The input rules (presses on the face, Enter and Space, auto-repeat, the double-click
// interval after markChanged()) are tk::Pressable's. With the keyboard's focus on it
// (tk::Pressable::hasKeyboardFocus()) a white ring runs just inside the face's edge.
class CustomButton : public tk::Pressable {
    Q_OBJECT
public:
    static constexpr double kDefaultWidth = 380;
    static constexpr double kHeight = 55;
    static constexpr double kRadius = 16;
    // The focus ring: its distance from the face's edge, and its width.
    static constexpr double kFocusInset = 4;
    static constexpr double kFocusWidth = 2;

    CustomButton(std::function<void()> onPressed, std::optional<double> width, const QString &text, bool isLoading,
                 const QColor &color, QWidget *parent = nullptr);
    ~CustomButton() override;

    // The action a click runs; the enabled state is the widget's own (setEnabled()).
    void setOnPressed(std::function<void()> onPressed);
    void setWidth(std::optional<double> width);
    void setText(const QString &text);
    void setColor(const QColor &color);

    bool isDisabled() const { return !isEnabled(); }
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
    bool hitButton(const QPointF &position) const override;
    void loadingChanged() override;

private:
    void press();
    void updateSpinnerTimer();
    void resizeToCurrent();

    std::function<void()> m_onPressed;
    std::optional<double> m_width;
    QString m_text;
    QColor m_color;
    double m_current;
    tk::Animation m_widthAnimation;
    Spinner m_spinner;
};

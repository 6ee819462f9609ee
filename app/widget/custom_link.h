#pragma once

#include "widget/custom_text.h"

#include <tk/shell/animation.h>
#include <tk/views/pressable.h>

#include <functional>
#include <optional>

// A text that is one tap target: centred, cut with an ellipsis when too long, in `style` (gold,
// size 13 when absent). A press shows the tap ripple, and only that: hover leaves it unchanged. It
// takes the keyboard focus (Tab, or a click) and opens with Enter or Space; the focus from the
// keyboard underlines it, so that the staff member sees where Tab went.
class CustomLink : public tk::Pressable {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    static constexpr tk::milliseconds kRippleGrowth{225};
    static constexpr tk::milliseconds kRippleFade{375};

    CustomLink(std::function<void()> onTap, const QString &text, std::optional<tk::TextStyle> style = std::nullopt,
               QWidget *parent = nullptr);

    static tk::TextStyle defaultStyle();

    QString text() const { return m_label->text(); }
    void setText(const QString &text);
    void setStyle(std::optional<tk::TextStyle> style);
    tk::TextStyle effectiveStyle() const { return m_label->effectiveStyle(); }
    const CustomText *label() const { return m_label; }
    // Whether the ripple of a press shows now.
    bool showsRipple() const { return m_rippleOpacity > 0 && m_rippleRadius > 0; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void pressStarted(const QPointF &position) override;
    void pressEnded() override;

private:
    CustomText *m_label;
    std::function<void()> m_onTap;
    QPointF m_rippleCentre;
    double m_rippleRadius = 0;
    double m_rippleOpacity = 0;
    tk::Animation m_rippleGrowth;
    tk::Animation m_rippleFade;
};

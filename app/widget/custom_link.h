#pragma once

#include "widget/custom_text.h"

#include <functional>

// A text that is one tap target: centred, cut with an ellipsis when too long, in `style` (gold,
// size 13 when absent). Only the tap shows; hover and focus leave it unchanged.
class CustomLink : public CustomText {
    Q_OBJECT
public:
    CustomLink(std::function<void()> onTap, const QString &text, std::optional<tk::TextStyle> style = std::nullopt,
               QWidget *parent = nullptr);

    static tk::TextStyle defaultStyle();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onTap;
    bool m_pressed = false;
};

#include "widget/custom_link.h"

#include "utils/color_constant.h"

#include <QMouseEvent>

CustomLink::CustomLink(std::function<void()> onTap, const QString &text, std::optional<tk::TextStyle> style,
                       QWidget *parent)
    : CustomText(text, Qt::AlignCenter, style.value_or(defaultStyle()), TextOverflow::Ellipsis, 1, parent),
      m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
}

tk::TextStyle CustomLink::defaultStyle()
{
    return {ColorConstant::goldQuorvin(), 13, 400, QStringLiteral("Lato")};
}

void CustomLink::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

void CustomLink::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tap && m_onTap) {
        auto action = m_onTap;
        action();
    }
}

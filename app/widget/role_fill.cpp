/*
 * Fills its whole rect with one member of the theme roles, chosen by member pointer. It shows the
 * light roles until followThemeRoles hands over a different roles object.
 */
#include "widget/role_fill.h"

#include "core/providers/screen_watch.h"

#include <QPainter>

RoleFill::RoleFill(QColor ThemeRoles::*role, QWidget *parent) : QWidget(parent), m_role(role)
{
    followThemeRoles(this, m_scope, [this](const ThemeRoles &roles) {
        if (&roles == m_roles)
            return;
        m_roles = &roles;
        update();
    });
}

RoleFill::~RoleFill() = default;

void RoleFill::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), color());
}

#pragma once

#include "theme/app_theme.h"

#include <tk/state.h>

#include <QWidget>

#include <memory>

// A plain surface in one colour role of the theme (a side bar, a column's background), which
// follows the theme mode by itself.
class RoleFill : public QWidget {
public:
    explicit RoleFill(QColor ThemeRoles::*role, QWidget *parent = nullptr);
    ~RoleFill() override;

    // The colour it paints now.
    QColor color() const { return m_roles->*m_role; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor ThemeRoles::*m_role;
    const ThemeRoles *m_roles = &CustomTheme::roles(tk::ThemeMode::Light);
    std::unique_ptr<tk::WatchScope> m_scope;
};

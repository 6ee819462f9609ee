#pragma once

#include "theme/app_theme.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class CircularCachedNetworkImage;
class CustomIcon;

// The round badge that overlaps the banner's lower edge: a circle 115 across in the page colour
// holding the event's own icon, filling the circle, or else the icon of its category, 55 across
// in the icon colour. While the event first loads it is a shimmering grey circle with a gold
// ring; with no event it shows nothing.
class EventCategoryBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDiameter = 115;
    static constexpr double kCategoryIconSize = 55;

    enum class Content { Nothing, Loading, CustomIcon, Category };

    explicit EventCategoryBadge(QWidget *parent = nullptr);

    void showNothing();
    void showLoading();
    // The event's own icon when it has one, else the icon of its category: the entry of the
    // category list at `iconId` (0 when absent; an identifier outside the list shows entry 0).
    void showEvent(const std::optional<QString> &customIconUrl, std::optional<qint64> iconId, const ThemeRoles &roles);

    Content content() const { return m_content; }
    // The category icon's name under "assets/svg/" (empty unless a category icon is shown).
    QString categoryIcon() const;
    QColor fillColor() const;
    CircularCachedNetworkImage *customIcon() const { return m_image; }

    // The category icon's name under "assets/svg/" for an icon identifier.
    static QString categoryIconFor(std::optional<qint64> iconId);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void clear();

    Content m_content = Content::Nothing;
    const ThemeRoles *m_roles = &CustomTheme::roles(tk::ThemeMode::Light);
    QString m_url;
    QWidget *m_shimmer = nullptr;
    CircularCachedNetworkImage *m_image = nullptr;
    CustomIcon *m_category = nullptr;
};

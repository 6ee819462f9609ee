/*
 * Shows a round badge in one of four states set by showNothing, showLoading and showEvent. Each of
 * these clears the previous child widget before building the new one, and returns early when
 * nothing would change. The badge owns at most one child at a time: a shimmer while loading, a
 * circular network picture for an event's own icon, or a tinted category icon. paintEvent draws
 * the filled disc behind the picture or icon, in the colour of the theme roles last passed to
 * showEvent.
 */
#include "features/event/widgets/event_category_badge.h"

#include "core/widgets/circular_network_image.h"
#include "default_values/event_category_list.h"
#include "features/event/widgets/profile_image_shimmer.h"
#include "theme/app_theme.h"
#include "utils/color_constant.h"
#include "widget/custom_icon.h"

#include <QPainter>

#include <limits>

namespace {
constexpr QLatin1StringView kSvgSuffix(".svg");

// The badge picture's size that the loading placeholder is given.
constexpr double kPictureSize = 105;
} // namespace

EventCategoryBadge::EventCategoryBadge(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("eventCategoryBadge"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kDiameter, kDiameter);
}

// Negative identifiers and ones beyond int's range become absent, and when the list yields no path
// the first entry is used. The path's "assets/svg/" prefix and ".svg" suffix are then cut off, so
// "assets/svg/x.svg" gives "x".
QString EventCategoryBadge::categoryIconFor(std::optional<qint64> iconId)
{
    // An identifier the list has no entry for shows the first entry, like an absent one.
    std::optional<int> index;
    if (iconId && *iconId >= 0 && *iconId <= std::numeric_limits<int>::max())
        index = int(*iconId);
    std::optional<QString> path = EventCategoryList::assetPath(index);
    if (!path)
        path = EventCategoryList::assetPath(0);
    QString name = path->mid(QStringLiteral("assets/svg/").size());
    name.chop(kSvgSuffix.size());
    return name;
}

void EventCategoryBadge::clear()
{
    // std::exchange nulls each pointer as it deletes, so categoryIcon and later rebuilds see no
    // stale widget; clearing m_url makes the next showEvent reload even the same address.
    delete std::exchange(m_shimmer, nullptr);
    delete std::exchange(m_image, nullptr);
    delete std::exchange(m_category, nullptr);
    m_url.clear();
    update();
}

void EventCategoryBadge::showNothing()
{
    if (m_content == Content::Nothing)
        return;
    clear();
    m_content = Content::Nothing;
}

void EventCategoryBadge::showLoading()
{
    if (m_content == Content::Loading)
        return;
    clear();
    m_content = Content::Loading;
    // In the badge's own box the banner's lower edge lies 31.5 below its top.
    auto *shimmer = new ProfileImageShimmer(ProfileImageShimmer::kOverlap, kPictureSize, kDiameter, this);
    shimmer->setGeometry(rect());
    shimmer->show();
    m_shimmer = shimmer;
}

void EventCategoryBadge::showEvent(const std::optional<QString> &customIconUrl, std::optional<qint64> iconId,
                                   const ThemeRoles &roles)
{
    m_roles = &roles;
    const QColor tint = roles.icon;
    if (customIconUrl) {
        // The picture is rebuilt only when the address changes, so showing the same event again
        // does not reload it.
        if (m_content != Content::CustomIcon || m_url != *customIconUrl) {
            clear();
            m_content = Content::CustomIcon;
            m_url = *customIconUrl;
            // The picture fills the badge's circle.
            m_image = new CircularCachedNetworkImage(m_url, kDiameter / 2.0, this);
            m_image->move(0, 0);
            m_image->show();
        }
    } else {
        const QString icon = categoryIconFor(iconId);
        if (m_content != Content::Category) {
            clear();
            m_content = Content::Category;
            m_category = new CustomIcon(icon, kCategoryIconSize, tint, this);
            m_category->setObjectName(QStringLiteral("categoryIcon"));
            // An icon 55 wide sits at (115 − 55) / 2 = 30 on each axis.
            m_category->move((kDiameter - m_category->width()) / 2, (kDiameter - m_category->height()) / 2);
            m_category->show();
        }
        m_category->setIcon(icon);
        m_category->setColor(tint);
    }
    update();
}

QString EventCategoryBadge::categoryIcon() const
{
    return m_category ? m_category->icon() : QString();
}

QColor EventCategoryBadge::fillColor() const
{
    return m_roles->disc;
}

void EventCategoryBadge::paintEvent(QPaintEvent *)
{
    if (m_content != Content::CustomIcon && m_content != Content::Category)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawEllipse(QRectF(rect()));
}

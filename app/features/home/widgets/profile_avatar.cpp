/*
 * Shows the member's picture, or a glyph when there is none, inside a painted ring, with badges
 * pinned to the area's lower right corner. setLook() compares the new Look with the kept one: the
 * content widget is rebuilt only when the picture URL or glyph colour changes, the badges are
 * re-placed on every call, and the widget repaints only when the ring colour changes. The crown
 * and shield exist from construction and are only shown or hidden, while the plan badge is created
 * on demand and replaced when its icon or size changes.
 */
#include "features/home/widgets/profile_avatar.h"

#include "core/widgets/circular_network_image.h"
#include "utils/color_constant.h"
#include "widget/custom_icon.h"
#include "widget/icon_glyph.h"

#include <QPainter>

namespace {

// The picture lies inside the ring, so that the ring stays whole around it.
constexpr double kPictureRadius = ProfileAvatar::kRingDiameter / 2.0 - ProfileAvatar::kRingWidth;

// Places `badge` with its lower right corner on the area's.
void anchorAtLowerRight(QWidget *badge)
{
    // The badge's own size decides where it goes: a badge w wide and h high gets its top left
    // corner at (160 − w, 100 − h).
    badge->move(ProfileAvatar::kAreaSize.width() - badge->width(), ProfileAvatar::kAreaSize.height() - badge->height());
}

} // namespace

ProfileAvatar::ProfileAvatar(QWidget *parent)
    : QWidget(parent), m_crown(new CustomIcon(kCrown, kCrownSize, ColorConstant::goldQuorvin(), this)),
      m_shield(new CustomIcon(kShield, kShieldSize, ColorConstant::goldQuorvin(), this))
{
    // The badges start hidden, so the getters return null until a Look asks for them.
    setObjectName(QStringLiteral("profileAvatar"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kAreaSize);
    m_crown->setObjectName(kCrown);
    m_shield->setObjectName(kShield);
    anchorAtLowerRight(m_crown);
    anchorAtLowerRight(m_shield);
    m_crown->hide();
    m_shield->hide();
    // Nothing known yet: the glyph, no badge.
    placeContent();
}

QRectF ProfileAvatar::ringRect()
{
    const QPointF centre(kAreaSize.width() / 2.0, kAreaSize.height() / 2.0);
    // With the 160 × 100 area the centre is (80, 50), so the ring's box is (30, 0, 100, 100).
    return {centre.x() - kRingDiameter / 2.0, centre.y() - kRingDiameter / 2.0, double(kRingDiameter),
            double(kRingDiameter)};
}

void ProfileAvatar::setLook(const Look &look)
{
    // Both flags are taken before `m_look` is overwritten; afterwards the old values are gone.
    const bool contentChanged = look.pictureUrl != m_look.pictureUrl || look.glyphColor != m_look.glyphColor;
    const bool ringChanged = look.ring != m_look.ring;
    m_look = look;
    if (contentChanged || !m_content)
        placeContent();
    // Runs on every call, because a plan badge's colour can change while its icon stays the same.
    placeBadges();
    if (ringChanged)
        update();
}

// isVisibleTo(this) asks whether the badge would show inside the avatar, so the answer does not
// depend on whether the avatar itself is on screen.
CustomIcon *ProfileAvatar::planBadge() const { return m_planBadge && m_planBadge->isVisibleTo(this) ? m_planBadge : nullptr; }
CustomIcon *ProfileAvatar::crown() const { return m_crown->isVisibleTo(this) ? m_crown : nullptr; }
CustomIcon *ProfileAvatar::shield() const { return m_shield->isVisibleTo(this) ? m_shield : nullptr; }

void ProfileAvatar::placeContent()
{
    // The old content goes before the new one is made, so only one content widget is ever a child.
    delete m_content;
    const QRectF ring = ringRect();
    if (m_look.pictureUrl.isEmpty()) {
        // An invalid colour, such as a default Look's, falls back to grey.
        const QColor colour = m_look.glyphColor.isValid() ? m_look.glyphColor : ColorConstant::greyQuorvin();
        m_content = new IconGlyph(kUserGlyph, kGlyphSize, colour, this);
        m_content->setObjectName(QStringLiteral("profileGlyph"));
    } else {
        m_content = new CircularCachedNetworkImage(m_look.pictureUrl, kPictureRadius, this);
        m_content->setObjectName(QStringLiteral("profilePicture"));
    }
    // The content keeps its own size and is only centred on the ring.
    QRectF box(QPointF(), QSizeF(m_content->size()));
    box.moveCenter(ring.center());
    m_content->setGeometry(box.toRect());
    // Under the badges.
    m_content->lower();
    m_content->show();
}

void ProfileAvatar::placeBadges()
{
    const std::optional<PremiumPlan> &plan = m_look.planBadge;
    // A plan badge is reused only when both its icon and its size match the new plan.
    const bool samePlanIcon = m_planBadge && plan && m_planBadge->icon() == plan->icon
        && m_planBadge->iconSize() == plan->iconSize;
    if (!plan) {
        if (m_planBadge)
            m_planBadge->hide();
    } else if (samePlanIcon) {
        m_planBadge->setColor(plan->color);
        m_planBadge->show();
    } else {
        // A size of its own: a new badge, beneath the crown and the shield.
        delete m_planBadge;
        m_planBadge = new CustomIcon(plan->icon, plan->iconSize, plan->color, this);
        m_planBadge->setObjectName(plan->icon);
        anchorAtLowerRight(m_planBadge);
        // The crown and shield were created before it in the constructor, so as later siblings
        // they already lie above it.
        m_planBadge->stackUnder(m_crown);
        m_planBadge->show();
    }
    m_crown->setVisible(m_look.crown);
    m_shield->setVisible(m_look.shield);
}

void ProfileAvatar::paintEvent(QPaintEvent *)
{
    // An invalid ring colour draws nothing at all.
    if (!m_look.ring.isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_look.ring, kRingWidth));
    painter.setBrush(Qt::NoBrush);
    // The ring lies inside the circle's edge.
    const double half = kRingWidth / 2.0;
    // The rect shrinks by 1 on each side, to (31, 1, 98, 98), so the 2-wide pen's outer edge lands
    // on the 100 circle.
    painter.drawEllipse(ringRect().adjusted(half, half, -half, -half));
}

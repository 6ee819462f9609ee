#pragma once

#include "models/premium_plan.h"

#include <QColor>
#include <QWidget>

#include <optional>

class CustomIcon;

// The side bar's picture of the signed-in member, in an area of 160 × 100: a ring 100 across in
// the area's middle holding the profile picture (or the user glyph when there is none), and the
// badges anchored at the area's lower right corner, the plan badge first, then the crown, then
// the shield on top.
class ProfileAvatar : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kAreaSize{160, 100};
    static constexpr int kRingDiameter = 100;
    static constexpr int kRingWidth = 2;
    static constexpr double kGlyphSize = 30;
    static constexpr char32_t kUserGlyph = 0xF007;
    static inline const QString kCrown = QStringLiteral("crown-solid");
    static constexpr double kCrownSize = 23;
    static inline const QString kShield = QStringLiteral("regular-shield-circle-user");
    static constexpr double kShieldSize = 25;

    // What the avatar shows; the screen decides it from the member and the theme.
    struct Look {
        QColor ring;
        // Empty: the user glyph in `glyphColor`.
        QString pictureUrl;
        QColor glyphColor;
        std::optional<PremiumPlan> planBadge;
        bool crown = false;
        bool shield = false;
    };

    explicit ProfileAvatar(QWidget *parent = nullptr);

    void setLook(const Look &look);
    const Look &look() const { return m_look; }

    // What is shown inside the ring: the glyph or the network image.
    QWidget *content() const { return m_content; }
    // The badges shown, or null.
    CustomIcon *planBadge() const;
    CustomIcon *crown() const;
    CustomIcon *shield() const;
    // Where the ring lies in the area.
    static QRectF ringRect();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void placeContent();
    void placeBadges();

    Look m_look;
    QWidget *m_content = nullptr;
    CustomIcon *m_planBadge = nullptr;
    CustomIcon *m_crown;
    CustomIcon *m_shield;
};

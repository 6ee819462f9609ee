#pragma once

#include "features/event/models/member_model.h"

#include <tk/views/pressable.h>

#include <QWidget>

#include <functional>

class CustomIcon;
class CustomText;
class QLayout;

// One member of the list: the picture in a gold ring, "name surname" in the medium title style
// (cut with an ellipsis), the day the member joined as "yyyy-MM-dd", and for a suspended member
// the no-entry icon (gold in the dark theme, grey in the light one). The whole row answers a
// press with onTap; the keyboard reaches it through the list, which is one stop of Tab.
class MembersTile : public tk::Pressable {
    Q_OBJECT
public:
    static constexpr int kHeight = 80;
    static inline const QString kSuspendedIcon = QStringLiteral("do-not-enter-regular");

    MembersTile(bool isDark, const EventMember &member, std::function<void()> onTap, QWidget *parent = nullptr);
    ~MembersTile() override;

    const EventMember &member() const { return _member; }
    // Shows another member (or the same one fetched again) in place.
    void setMember(const EventMember &member);
    void setDark(bool isDark);
    bool isDark() const { return _isDark; }
    // Runs onTap, as a press on the row does (when the row takes a press now).
    void tap();

    QString title() const;
    QString subtitle() const;
    // The no-entry icon (hidden for a member who is not suspended).
    CustomIcon *suspendedIcon() const { return _suspendedIcon; }
    // The round picture, or the user glyph when the member has none.
    QWidget *picture() const;
    static QColor suspendedIconColor(bool isDark);

private:
    class Picture;
    void _show();
    void _applyStyle();

    bool _isDark;
    EventMember _member;
    std::function<void()> _onTap;
    Picture *_picture;
    CustomText *_title;
    CustomText *_subtitle;
    CustomIcon *_suspendedIcon;
};

// The shimmering stand-in of one member row while it loads: a round 50 × 50 placeholder and two
// bars 8 high, where the picture, the name and the date will be.
class MembersTilePlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit MembersTilePlaceholder(QWidget *parent = nullptr);
};

// Eight placeholder rows, each followed by a divider: the list while its first answer is awaited.
// Rows that do not fit are cut off at the bottom.
class MembersTileShimmer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRows = 8;

    explicit MembersTileShimmer(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QWidget *> _rows;
};

// Height of a row of the member list: the tile (or its placeholder) and the divider below it.
inline constexpr int kMembersRowHeight = MembersTile::kHeight + 1;

// `content` over the list's divider (inset 16 on both sides): one row of the member list.
QLayout *membersRow(QWidget *content);

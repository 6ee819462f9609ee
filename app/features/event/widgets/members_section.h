#pragma once

#include "features/event/controllers/members_controller.h"
#include "features/event/models/member_model.h"

#include <tk/shell/rebuildable.h>
#include <tk/state.h>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

class CustomFilterChip;
class CustomText;
class LottieView;
class MembersList;
class MembersTileShimmer;
class MembersTitle;
class NoMembers;
class QStackedLayout;
class SimplySearchBar;

namespace tk {
class LazyListView;
}

// The members of the event in eventMemberIdStateProvider, in the event screen's right-hand
// column: a title, the search field, the two filter chips (members, suspended; never both off)
// and the list, one row per member, each row built only once it scrolls into view. A press on a
// row (or Enter on the row the keyboard is on) asks whether to suspend the member, or to readmit a
// suspended one, and on yes starts that action without waiting for it.
//
// A new panel starts from the member query's initial values (both flags on, no search text), so
// that what the chips and the field show is what the list asks for.
class MembersSection : public QWidget, public tk::Rebuildable {
    Q_OBJECT
public:
    static inline const QString kSearchHintKey = QStringLiteral("onboarding-phone.area-search");
    static inline const QString kMembersChipKey = QStringLiteral("members-event.text-members");
    static inline const QString kSuspendedChipKey = QStringLiteral("members-event.text-suspended");

    // What the list area shows.
    enum class ListState { Loading, Failed, Empty, Members };

    explicit MembersSection(double width, QWidget *parent = nullptr);
    ~MembersSection() override;

    void rebuild() override;

    SimplySearchBar *searchBar() const { return _searchBar; }
    CustomFilterChip *chips() const { return _chips; }
    tk::LazyListView *list() const;
    ListState listState() const { return _listState; }
    QStringList selectedChips() const { return _selectedChips; }
    // The event whose members the list shows (-1 before the event screen has set one).
    qint64 eventId() const { return _eventId; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _build();
    void _showList(ListState state);
    void _resetQuery();
    void _onSearchChanged(const QString &text);
    void _onClear();
    // A chip's tap that the row let through: the flag of `key` on or off, and the chip drawn so.
    void _setChip(const QString &key, bool selected);
    void _onTapMember(const EventMember &member);
    static QCoro::Task<> _confirmAndAct(QPointer<MembersSection> self, qint64 memberId, MemberAction action);

    const QStringList _chipKeys{kMembersChipKey, kSuspendedChipKey};
    QStringList _selectedChips = _chipKeys;
    bool _showClear = false;
    double _width;
    std::optional<bool> _dark; // the theme the colours were last set for
    qint64 _eventId = -1;
    ListState _listState = ListState::Loading;
    tk::ProviderContainer *_container;

    MembersTitle *_title;
    SimplySearchBar *_searchBar;
    CustomFilterChip *_chips;
    QStackedLayout *_listArea;
    MembersTileShimmer *_loading;
    QWidget *_failed;
    NoMembers *_empty;
    MembersList *_list;
    std::unique_ptr<tk::WatchScope> _scope;
};

// The list's empty view: the robot with binoculars, a gap of 10 and "contacts-event.no-member",
// centred.
class NoMembers : public QWidget, public tk::Rebuildable {
    Q_OBJECT
public:
    static inline const QString kTextKey = QStringLiteral("contacts-event.no-member");
    static inline const QString kAnimation = QStringLiteral(":/assets/images/lottie/robot_binocular_gold_new.json");

    explicit NoMembers(QWidget *parent = nullptr);
    void rebuild() override;

private:
    LottieView *_animation;
    CustomText *_text;
};

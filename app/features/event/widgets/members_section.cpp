/*
 * Builds the event screen's members panel: title, search field, filter chips and a stacked list
 * area showing a shimmer, a blank failure view, the empty animation or the lazy member list.
 * MembersSection writes search text and chip choices into the member query providers and, through
 * its watch scope, follows the chosen event id and the total member count. MembersList builds one
 * MemberRow per index in view; each row watches its own index and switches between blank,
 * placeholder and tile. A tap, by mouse or by keyboard activation, goes through the controller's
 * action and an awaited confirmation before the action starts.
 */
#include "features/event/widgets/members_section.h"

#include "core/providers/screen_watch.h"
#include "core/widgets/lottie_view.h"
#include "core/widgets/modal_standard.h"
#include "features/event/controllers/members_controller.h"
#include "features/event/member_provider/event_member_chips_state_provider.h"
#include "features/event/member_provider/event_member_event_id_state_provider.h"
#include "features/event/member_provider/event_member_user_paginated_provider.h"
#include "features/event/member_provider/search_state_provider.h"
#include "features/event/widgets/members_tile.h"
#include "features/event/widgets/members_title.h"
#include "features/event/widgets/simply_search_bar.h"
#include "features/report/widgets/scrolling_form.h"
#include "utils/color_constant.h"
#include "widget/custom_filter_chip.h"
#include "widget/custom_text.h"
#include "widget/kit_context.h"

#include <tk/views/layout.h>
#include <tk/views/lazy_list_view.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>

namespace {
constexpr double kTitleInset = 16; // the title spans the panel's width less this
constexpr int kTopGap = 24;
constexpr int kGapBelowTitle = 16;
constexpr int kGapBelowSearch = 4;
constexpr QSize kAnimationSize{200, 200};
constexpr int kGapBelowAnimation = 10;
constexpr double kCurrentRowOpacity = 0.25;

// The column's own background, which the list also scrolls over.
QColor columnColor(bool dark)
{
    return dark ? ColorConstant::blackLightQuorvin() : ColorConstant::selectGoldQuorvin();
}
} // namespace

// The lazily built list. It is one stop of the keyboard focus and keeps a current row of its own:
// Up and Down move it (scrolling it into view), Enter or Space taps it; the current row is drawn
// marked while the list has the focus.
class MembersList : public tk::LazyListView {
public:
    explicit MembersList(std::function<void(int)> onActivate) : _onActivate(std::move(onActivate))
    {
        setObjectName(QStringLiteral("membersList"));
        setRowHeight(kMembersRowHeight);
        setFocusPolicy(Qt::StrongFocus);
        useThinScrollBar(this);
    }

    bool showsCurrent(int index) const { return index == _current && hasFocus(); }
    int currentRow() const { return _current; }
    void setCurrentRow(int index)
    {
        // The index is clamped into the list, so Up on row 0 stays at 0 and Down on the last row
        // stays there; with no items it becomes -1. Both the old and the new row are repainted so
        // the mark moves.
        index = itemCount() > 0 ? std::clamp(index, 0, itemCount() - 1) : -1;
        const int old = std::exchange(_current, index);
        _updateRow(old);
        _updateRow(index);
        if (index >= 0)
            _scrollTo(index);
    }
    void resetCurrent()
    {
        _updateRow(std::exchange(_current, -1));
    }

    // A shrinking list drops a current row that no longer exists, for example row 7 once the count
    // falls to 5.
    void setItemCount(int count) override
    {
        tk::LazyListView::setItemCount(count);
        if (_current >= count)
            resetCurrent();
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Up:
            // From no current row (-1), Up gives -2 and Down gives 0; the clamp turns both into
            // the first row.
            setCurrentRow(_current - 1);
            break;
        case Qt::Key_Down:
            setCurrentRow(_current + 1);
            break;
        case Qt::Key_Home:
            setCurrentRow(0);
            break;
        case Qt::Key_End:
            setCurrentRow(itemCount() - 1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // A key held down taps once: its auto-repeat would answer the question it opens.
            if (_current >= 0 && _onActivate && !event->isAutoRepeat())
                _onActivate(_current);
            break;
        default:
            // Other keys go to the base view and are not accepted here.
            tk::LazyListView::keyPressEvent(event);
            return;
        }
        event->accept();
    }
    void focusInEvent(QFocusEvent *event) override
    {
        tk::LazyListView::focusInEvent(event);
        // Focus without a current row makes the first whole row in view current: scrolled 50
        // pixels with rows 40 high, (50 + 39) / 40 = 2.
        if (_current < 0 && itemCount() > 0)
            setCurrentRow((offset().y() + rowHeight() - 1) / rowHeight()); // the first whole row in view
        // Repaints the current row so its mark appears now that the list has focus; focusOutEvent
        // repaints it again to remove the mark.
        _updateRow(_current);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        tk::LazyListView::focusOutEvent(event);
        _updateRow(_current);
    }

private:
    void _updateRow(int index)
    {
        if (QWidget *row = index >= 0 ? itemWidget(index) : nullptr)
            row->update();
    }
    void _scrollTo(int index)
    {
        // Scrolls only as far as needed: a row above the view goes to its top, a row below goes to
        // its bottom. With rows 40 high, no top padding and a 180-pixel viewport at offset 0, row
        // 5 spans 200 to 240, so the offset becomes 60.
        const int top = padding().top() + index * rowHeight();
        const int bottom = top + rowHeight();
        const int y = offset().y();
        if (top < y)
            setOffset({0, top});
        else if (bottom > y + viewport()->height())
            setOffset({0, bottom - viewport()->height()});
    }

    std::function<void(int)> _onActivate;
    int _current = -1;
};

namespace {

// Row `index` of the list: the member at that index (from the page that holds it) with the divider
// below, one placeholder row while that page loads, nothing when it failed.
class MemberRow : public tk::ConsumerWidget {
public:
    MemberRow(tk::ProviderContainer &container, int index, const MembersList *list,
              std::function<void(const EventMember &)> onTap)
        : ConsumerWidget(nullptr, &container), _index(index), _list(list), _onTap(std::move(onTap)),
          _slot(new QWidget), _states(new QStackedLayout(_slot)), _placeholder(new MembersTilePlaceholder)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        // The pages are fixed in this order: 0 is blank for a failed page and 1 is the
        // placeholder. The tile is added as page 2 the first time a member arrives.
        _states->addWidget(new QWidget); // failed: nothing
        _states->addWidget(_placeholder);
        setLayout(membersRow(_slot));
        rebuild();
    }

    // What a press on the row does (nothing while it shows no member).
    void tap()
    {
        if (_tile)
            _tile->tap();
    }

protected:
    void build() override
    {
        const bool dark = watchDarkMode(&ref(), this);
        ref().watch(eventMemberIndexProvider(_index))
            .when(
                [&](const EventMember &member) {
                    if (!_tile) {
                        // The tile is made once and reused. Its tap reads the tile's member at tap
                        // time, so a row updated later acts on the member it shows.
                        _tile = new MembersTile(dark, member, [this] { _onTap(_tile->member()); });
                        _states->addWidget(_tile);
                    } else {
                        _tile->setMember(member);
                        _tile->setDark(dark);
                    }
                    _states->setCurrentWidget(_tile);
                },
                [&](const std::exception_ptr &) { _states->setCurrentIndex(0); },
                [&] { _states->setCurrentWidget(_placeholder); });
    }

    void paintEvent(QPaintEvent *) override
    {
        // The list owns the current row; a row paints its translucent mark only while it is the
        // list's current row and the list has focus.
        if (!_list->showsCurrent(_index))
            return;
        QColor mark = ColorConstant::goldQuorvin();
        mark.setAlphaF(kCurrentRowOpacity);
        QPainter(this).fillRect(rect(), mark);
    }

private:
    int _index;
    const MembersList *_list;
    std::function<void(const EventMember &)> _onTap;
    QWidget *_slot;
    QStackedLayout *_states;
    MembersTilePlaceholder *_placeholder;
    MembersTile *_tile = nullptr;
};

} // namespace

NoMembers::NoMembers(QWidget *parent)
    : QWidget(parent), _animation(new LottieView(kAnimation, kAnimationSize)),
      _text(new CustomText({}, Qt::AlignCenter))
{
    setObjectName(QStringLiteral("noMembers"));
    _text->setObjectName(kTextKey);
    setLayout(tk::column({
        tk::stretch(),
        tk::centered(_animation),
        tk::gap(kGapBelowAnimation),
        _text,
        tk::stretch(),
    }));
    rebuild();
}

void NoMembers::rebuild()
{
    _text->setText(kit::translate(this, kTextKey));
}

MembersSection::MembersSection(double width, QWidget *parent)
    : QWidget(parent), _width(width), _container(tk::ProviderScope::containerFor(this)),
      _title(new MembersTitle(int(_width - kTitleInset))),
      _searchBar(new SimplySearchBar(
          _showClear, ColorConstant::goldQuorvin(), {}, [this](const QString &text) { _onSearchChanged(text); },
          [this] { _onClear(); })),
      _chips(new CustomFilterChip(
          _chipKeys, _selectedChips, ColorConstant::chipGoldQuorvin(),
          [this](const QString &key) { _setChip(key, true); }, [this](const QString &key) { _setChip(key, false); })),
      _listArea(new QStackedLayout), _loading(new MembersTileShimmer), _failed(new QWidget), _empty(new NoMembers),
      _list(new MembersList([this](int index) {
          // Keyboard activation reaches the same tap as a press on the row; a row with no widget,
          // or one that is not a MemberRow, is ignored.
          if (auto *row = dynamic_cast<MemberRow *>(_list->itemWidget(index)))
              row->tap();
      }))
{
    setObjectName(QStringLiteral("membersSection"));
    _chips->setObjectName(QStringLiteral("memberFilterChips"));
    // The chips answer the mouse only: no stop of the keyboard focus between the field and the list.
    _chips->setFocusPolicy(Qt::NoFocus);
    connect(_searchBar->field(), &QLineEdit::textChanged, this, [this](const QString &text) {
        // The clear control shows whenever the field holds text, whether typed or set.
        _showClear = !text.isEmpty();
        _searchBar->setShowClear(_showClear);
    });

    // Added in ListState order. The shimmer, added first, shows until _showList picks another
    // page.
    _listArea->addWidget(_loading);
    _listArea->addWidget(_failed);
    _listArea->addWidget(_empty);
    _listArea->addWidget(_list);
    auto *listArea = new QWidget;
    listArea->setLayout(_listArea);

    setLayout(tk::column({
        tk::gap(kTopGap),
        tk::centered(_title),
        tk::gap(kGapBelowTitle),
        tk::centered(_searchBar),
        tk::gap(kGapBelowSearch),
        tk::aligned(_chips, Qt::AlignLeft),
        tk::expanded(listArea),
    }));
    // Tab moves straight from the search field to the list.
    setTabOrder(_searchBar->field(), _list);
    rebuild();

    if (!_container)
        return; // nothing to list outside a state scope
    // Each row is made on demand with the container and a pointer back to the list, which it asks
    // whether to draw the current mark.
    _list->setBuilder([this](int index) -> QWidget * {
        return new MemberRow(*_container, index, _list, [this](const EventMember &member) { _onTapMember(member); });
    });
    // The query is reset before the watch is set up, so the list is asked for with the values the
    // chips and the field show.
    _resetQuery();
    watchScreen(this, _scope, [this] { _build(); });
}

MembersSection::~MembersSection() = default;

tk::LazyListView *MembersSection::list() const
{
    return _list;
}

void MembersSection::rebuild()
{
    _searchBar->setHintText(kit::translate(this, kSearchHintKey));
}

void MembersSection::_resetQuery()
{
    // Each flag index whose chip state differs from the matching entry of eventMemberUserState is
    // passed to addItem; the search is then reset as well.
    const auto chips = _container->read(eventMemberChipsStateProvider.notifier());
    for (qsizetype flag = 0; flag < eventMemberUserState.size(); ++flag)
        if (chips->state().value(flag) != eventMemberUserState.at(flag))
            chips->addItem(int(flag));
    _container->read(searchEventMemberStateProvider.notifier())->reset();
}

void MembersSection::_build()
{
    const bool dark = watchDarkMode(_scope.get(), this);
    // Colours change only when the theme does; _dark starts empty, so the first build always sets
    // them.
    if (dark != _dark) {
        _dark = dark;
        _list->setBackgroundColor(columnColor(dark));
        update();
    }
    _eventId = _scope->watch(eventMemberIdStateProvider);
    if (_eventId < 0) {
        // No event chosen yet: nothing to ask for.
        _showList(ListState::Loading);
        return;
    }
    _scope->watch(totalEventMemberProvider)
        .when(
            [&](int total) {
                // A total below 1 shows the empty animation; the list's count is set only for a
                // positive total.
                if (total < 1) {
                    _showList(ListState::Empty);
                    return;
                }
                _list->setItemCount(total);
                _showList(ListState::Members);
            },
            [&](const std::exception_ptr &) { _showList(ListState::Failed); },
            [&] { _showList(ListState::Loading); });
}

void MembersSection::_showList(ListState state)
{
    // Only a move into Members from another state resets the current row and the scroll; a new
    // total for the list already shown keeps the position.
    if (state == ListState::Members && _listState != ListState::Members) {
        // Another list than the one shown before: from its top.
        _list->resetCurrent();
        _list->verticalScrollBar()->setValue(0);
    }
    _listState = state;
    switch (state) {
    case ListState::Loading: _listArea->setCurrentWidget(_loading); break;
    case ListState::Failed: _listArea->setCurrentWidget(_failed); break;
    case ListState::Empty: _listArea->setCurrentWidget(_empty); break;
    case ListState::Members: _listArea->setCurrentWidget(_list); break;
    }
}

void MembersSection::_onSearchChanged(const QString &text)
{
    if (_container)
        _container->read(searchEventMemberStateProvider.notifier())->setSearchValue(text);
}

void MembersSection::_onClear()
{
    // clear() emits textChanged, so the constructor's clear-control handler also runs on this
    // path.
    _searchBar->field()->clear();
    if (_container)
        _container->read(searchEventMemberStateProvider.notifier())->reset();
    _showClear = false;
    _searchBar->setShowClear(false);
}

void MembersSection::_setChip(const QString &key, bool selected)
{
    // A chip's position in _chipKeys is its flag index, 0 for members and 1 for suspended; an
    // unknown key does nothing.
    const qsizetype position = _chipKeys.indexOf(key);
    if (position < 0)
        return;
    if (_container) {
        const auto chips = _container->read(eventMemberChipsStateProvider.notifier());
        if (selected)
            chips->addItem(int(position));
        else
            chips->removeItem(int(position));
    }
    // removeAll followed by append keeps each key at most once and puts a newly selected chip
    // last. The drawn chips follow _selectedChips even without a container.
    _selectedChips.removeAll(key);
    if (selected)
        _selectedChips.append(key);
    _chips->setSelected(_selectedChips);
}

void MembersSection::_onTapMember(const EventMember &member)
{
    // A member for whom the controller finds no action is ignored, and no question is asked.
    const MemberAction action = MembersController::actionFor(member, _eventId);
    if (action != MemberAction::none)
        _confirmAndAct(this, member.id(), action);
}

// Static and given a QPointer because the section can be deleted while the modal waits.
QCoro::Task<> MembersSection::_confirmAndAct(QPointer<MembersSection> self, qint64 memberId, MemberAction action)
{
    ModalStandard modal;
    // The question is made before it is awaited: g++ 12 destroys a task awaited straight out of a
    // conditional expression too early.
    QCoro::Task<std::optional<bool>> question = action == MemberAction::readmit ? modal.modalRevokeBanUsers(self)
                                                                                : modal.modalSuspendUsers(self);
    const std::optional<bool> answer = co_await std::move(question);
    // The section may be gone after the await. Only an answer of true goes on; an empty answer or
    // false does nothing.
    if (!self || !self->_container || answer != true)
        co_return;
    // Started, not awaited: the action tells its own outcome and refreshes the list.
    MembersController::run(action, self.data(), *self->_container, self->_eventId, memberId);
}

void MembersSection::paintEvent(QPaintEvent *)
{
    // Before the first build the theme is unknown, and the light colour is used.
    QPainter(this).fillRect(rect(), columnColor(_dark.value_or(false)));
}

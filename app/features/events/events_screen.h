#pragma once

#include "features/events/event_card_tap.h"

#include <tk/shell/rebuildable.h>
#include <tk/state.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class CustomText;
class EventCardFullPhoto;

namespace tk {
class LazyGridView;
class Pressable;
}

// One cell of the events grid that shows an event: the event's card, filling the cell, built with
// the cell's event, tap action and online flag. New values of the same cell go to the card.
class EventCardElement : public QWidget {
    Q_OBJECT
public:
    EventCardElement(EventModel event, std::function<void()> onTap, bool isOnline, QWidget *parent = nullptr);

    void setEvent(EventModel event, bool isOnline);
    const EventModel &event() const;
    bool isOnline() const;
    EventCardFullPhoto *card() const { return m_card; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    EventCardFullPhoto *m_card;
};

// The first page of the home screen: the events the signed-in staff member administers. A centred
// title over the content area, which shows, by the state of the number of events: a grid of
// shimmering placeholders while it loads, the grey robot when it failed, the gold robot when there
// is none, and otherwise a grid of three columns with one card per event, built as the cards
// scroll into view. A value that reloads keeps what it showed (the earlier number or failure, and
// the cards) until the new one arrives. A floating round button reloads the list, and so does the
// first frame of every new page. A tap on a card opens the event, except for a suspended one,
// which only tells so.
class EventsScreen : public QWidget, public tk::Rebuildable {
    Q_OBJECT
public:
    static inline const QString kTitleKey = QStringLiteral("general.events");
    static inline const QString kSuspendedKey = EventCardTap::kSuspendedKey;
    static inline const QString kReloadName = QStringLiteral("events-reload");
    static constexpr qint64 kOnlineStatus = EventCardTap::kOnlineStatus;
    static constexpr qint64 kSuspendedStatus = EventCardTap::kSuspendedStatus;

    enum class Content { Loading, Error, Empty, Events };

    explicit EventsScreen(QWidget *parent = nullptr);
    ~EventsScreen() override;

    Content content() const { return m_content; }
    // The events grid while it is shown (Content::Events), else null.
    tk::LazyGridView *grid() const;
    tk::Pressable *reloadButton() const;
    void rebuild() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _build();
    void _show(Content content, int total);
    void _reload();
    void _onCardTap(const EventModel &event);
    void _scrollIntoView(QWidget *focused);

    CustomText *m_title;
    QWidget *m_area;
    QPointer<QWidget> m_shown;
    tk::Pressable *m_reload;
    Content m_content = Content::Loading;
    bool m_framed = false;
    std::unique_ptr<tk::WatchScope> m_scope;
};

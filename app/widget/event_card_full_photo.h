#pragma once

#include "core/models/event_model.h"

#include <tk/views/pressable.h>

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class AnimatedBluetoothIcon;
class CustomCachedNetworkImage;
class QPainter;

// The round category icon in the upper right corner of an event card: a 60 × 60 disc with a gold
// ring, filled with the page colour of the theme mode, showing the event's own icon (a network
// image clipped to the disc) or else its category picture, 28 × 28, tinted for the mode.
class EventIcon {
public:
    static constexpr double kDiameter = 60;
    static constexpr double kRing = 2;
    static constexpr double kPicture = 28;

    // The category picture of an icon identifier. Identifiers outside the category list show the
    // picture of 0, as an absent one does.
    static QString categoryAsset(std::optional<qint64> iconId);
    static QColor fillColor(bool dark);
    static QColor pictureColor(bool dark);

    // The ring and the fill: the same on every card of a theme mode.
    static void paintDisc(QPainter &painter, const QRectF &box, bool dark);
    // What the disc shows for `event`: the loaded image of `customIcon` when the event has one
    // (nothing while it loads, the warning glyph when it failed), else the category picture.
    static void paintPicture(QPainter &painter, const QRectF &box, const EventModel &event, bool dark,
                             const CustomCachedNetworkImage *customIcon);
};

// The card of one administered event, 280 × 280 with corners of radius 22, centred in the widget,
// which takes taps (and Enter or Space once focused with Tab) over its whole area and calls `onTap`
// without visual feedback. Layers, bottom to top: the first banner (or the events pattern), a
// gradient over the lower part, the category icon, the pulsing Bluetooth badge while the event is
// online, the status bar at the lower left and the text block (name, address, dates, counters).
//
// Everything but the badge is composed once into a picture of the card, redrawn only when the
// event, the theme mode, the pixel ratio or a network image changes; the pattern, the gradient and
// the status bar come from pictures shared by every card of that size, theme mode and colour. A
// card at rest therefore costs one copy of its picture when it is exposed, and nothing else; an
// online card's badge repaints its own small square.
class EventCardFullPhoto : public tk::Pressable {
    Q_OBJECT
public:
    static constexpr int kSide = 280;
    static constexpr double kRadius = 22;
    static constexpr int kBadgeInset = 15;

    EventCardFullPhoto(EventModel event, std::function<void()> onTap, bool isOnline, QWidget *parent = nullptr);
    ~EventCardFullPhoto() override;

    // Shows another event (or the same one with new values) in this card.
    void setEvent(EventModel event, bool isOnline);
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }

    const EventModel &event() const { return m_event; }
    bool isOnline() const { return m_isOnline; }
    QColor sideBarColor() const { return m_sideBarColor; }
    QString datesText() const { return m_dates; }
    // Members, likes and checks, as shown.
    std::array<QString, 3> counterTexts() const { return m_counters; }
    // The Bluetooth badge, present only while the event is online.
    AnimatedBluetoothIcon *bluetoothBadge() const { return m_badge; }
    // Where the card lies in the widget.
    QRect cardRect() const;

    // A counter as the card shows it: the number formatter's text up to 9999, "9 999+" from 10000.
    static QString counterText(qint64 value);

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _newCard();
    void _composeFace();
    void _placeBadge();
    CustomCachedNetworkImage *_loader(CustomCachedNetworkImage *current, const QString &url);
    bool _dark() const;

    EventModel m_event;
    std::function<void()> m_onTap;
    bool m_isOnline;
    QColor m_sideBarColor;
    QString m_dates;
    std::array<QString, 3> m_counters;
    QPointer<CustomCachedNetworkImage> m_banner;
    QPointer<CustomCachedNetworkImage> m_customIcon;
    AnimatedBluetoothIcon *m_badge = nullptr;
    QImage m_face;
    bool m_faceDark = false;
};

#pragma once

#include "features/events/events_grid_view.h"

#include <QWidget>

// The shape of a card that is still loading, for a CustomShimmer to fill: a square of `size` with
// round corners, the shade of its lower half, the dot of the badge and three text lines. It fills
// the box it is given; `size` places its parts, so a box smaller than `size` shows only those
// that fall inside it.
class EventCardFullPhotoShimmer : public QWidget {
    Q_OBJECT
public:
    explicit EventCardFullPhotoShimmer(double size, QWidget *parent = nullptr);
    double size() const { return m_size; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_size;
};

// The placeholder of one grid cell whose event is loading: a card shape inside insets of 20 on
// both sides and 16 below.
class EventCardElementShimmer : public QWidget {
    Q_OBJECT
public:
    explicit EventCardElementShimmer(QWidget *parent = nullptr);
};

// The events page while the number of events is not known: the grid with 8 shimmering cards.
class LoadingWidget : public EventsGridView {
    Q_OBJECT
public:
    static constexpr int kCells = 8;

    explicit LoadingWidget(QWidget *parent = nullptr);
    // The size the placeholders are laid out for: a 3.2th of the page's content width.
    static double cardSize();
};

#pragma once

#include <QWidget>

// Stands for the event's round badge while the event first loads: a shimmering grey circle 115
// across with a gold border 3 wide, centred across the area this widget is laid over, its top at
// `top` less 31.5, where the badge overlaps the banner's lower edge. `top` is the banner's lower
// edge in this widget's coordinates, `size` the badge picture's size (105) and `width` the
// banner's width (the circle sits between two equal insets, so only its centring follows from it).
// It lets every press through.
class ProfileImageShimmer : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDiameter = 115;
    static constexpr double kBorderWidth = 3;
    static constexpr double kOverlap = 31.5; // how far the circle reaches above `top`

    ProfileImageShimmer(double top, double size, double width, QWidget *parent = nullptr);

    double top() const { return _top; }
    double badgeSize() const { return _size; }
    double bannerWidth() const { return _width; }
    // Where the circle is drawn, in this widget's coordinates.
    QRectF circleRect() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    double _top;
    double _size;
    double _width;
    QWidget *_shimmer;
    QWidget *_ring;
};

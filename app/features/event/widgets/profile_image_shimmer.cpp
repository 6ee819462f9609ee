#include "features/event/widgets/profile_image_shimmer.h"

#include "core/widgets/custom_shimmer.h"
#include "utils/color_constant.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr int kRowWidth = 1280;
constexpr double kInsetLess = 105; // each side's inset is a quarter of the banner's width less this

// The grey disc that shimmers, drawn at a fractional offset inside a box of whole pixels.
class Disc : public QWidget {
public:
    explicit Disc(QPointF offset) : _offset(offset)
    {
        const int side = int(std::ceil(ProfileImageShimmer::kDiameter + 1));
        setFixedSize(side, side);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ColorConstant::greyQuorvin());
        painter.drawEllipse(QRectF(_offset, QSizeF(ProfileImageShimmer::kDiameter, ProfileImageShimmer::kDiameter)));
    }

private:
    QPointF _offset;
};

// The gold border, over the shimmer.
class Ring : public QWidget {
public:
    explicit Ring(ProfileImageShimmer *owner) : QWidget(owner), _owner(owner)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double half = ProfileImageShimmer::kBorderWidth / 2;
        painter.setPen(QPen(ColorConstant::goldQuorvin(), ProfileImageShimmer::kBorderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(_owner->circleRect().adjusted(half, half, -half, -half));
    }

private:
    const ProfileImageShimmer *_owner;
};
} // namespace

ProfileImageShimmer::ProfileImageShimmer(double top, double size, double width, QWidget *parent)
    : QWidget(parent), _top(top), _size(size), _width(width), _shimmer(nullptr), _ring(new Ring(this))
{
    setObjectName(QStringLiteral("profileImageShimmer"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRectF ProfileImageShimmer::circleRect() const
{
    // A row between two equal insets, the circle in its middle: the middle of this widget.
    const double inset = _width / 4 - kInsetLess;
    const double rowWidth = width() - 2 * inset;
    return {inset + (rowWidth - kDiameter) / 2, _top - kOverlap, kDiameter, kDiameter};
}

QSize ProfileImageShimmer::sizeHint() const
{
    return {kRowWidth, int(std::ceil(_top - kOverlap + kDiameter))};
}

void ProfileImageShimmer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The shimmer is made again for the new place (it keeps the shape it first rendered).
    const QRectF circle = circleRect();
    const QPoint whole(int(std::floor(circle.left())), int(std::floor(circle.top())));
    delete _shimmer;
    _shimmer = new CustomShimmer(new Disc(circle.topLeft() - whole), this);
    _shimmer->move(whole);
    _shimmer->resize(_shimmer->sizeHint());
    _shimmer->show();
    _ring->setGeometry(rect());
    _ring->raise();
}

#include "features/event/widgets/profile_image_shimmer.h"

#include "core/widgets/custom_shimmer.h"
#include "utils/color_constant.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr int kRowWidth = 1280;
constexpr double kInsetLess = 105; // each side's inset is a quarter of the banner's width less this

// The circle, drawn at a fractional offset inside a box of whole pixels.
class Circle : public QWidget {
public:
    explicit Circle(QPointF offset) : _offset(offset)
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
        const double half = ProfileImageShimmer::kBorderWidth / 2;
        const QRectF circle(_offset, QSizeF(ProfileImageShimmer::kDiameter, ProfileImageShimmer::kDiameter));
        painter.setPen(QPen(ColorConstant::goldQuorvin(), ProfileImageShimmer::kBorderWidth));
        painter.setBrush(ColorConstant::greyQuorvin());
        painter.drawEllipse(circle.adjusted(half, half, -half, -half));
    }

private:
    QPointF _offset;
};
} // namespace

ProfileImageShimmer::ProfileImageShimmer(double top, double size, double width, QWidget *parent)
    : QWidget(parent), _top(top), _size(size), _width(width), _shimmer(nullptr)
{
    setObjectName(QStringLiteral("profileImageShimmer"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRectF ProfileImageShimmer::circleRect() const
{
    // A row between two equal insets, the circle in its middle: the middle of this widget.
    const double inset = _width / 4 - kInsetLess;
    const double rowLeft = inset;
    const double rowWidth = width() - 2 * inset;
    return {rowLeft + (rowWidth - kDiameter) / 2, _top - kOverlap, kDiameter, kDiameter};
}

QSize ProfileImageShimmer::sizeHint() const
{
    return {kRowWidth, int(std::ceil(_top - kOverlap + kDiameter))};
}

void ProfileImageShimmer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QRectF circle = circleRect();
    const QPoint whole(int(std::floor(circle.left())), int(std::floor(circle.top())));
    delete _shimmer;
    _shimmer = new CustomShimmer(new Circle(circle.topLeft() - whole), this);
    _shimmer->move(whole);
    _shimmer->resize(_shimmer->sizeHint());
    _shimmer->show();
}

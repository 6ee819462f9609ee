// The shimmering placeholder: the child's shape filled with the moving grey-white-grey gradient at
// 20 %, as the gradient itself would paint it, at every moment of the sweep.

#include "core/widgets/custom_shimmer.h"

#include <tk/clock.h>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtTest>

namespace {

// A shape with smooth and hard edges and a hole: a rounded card with a round dot cut out.
class Shape : public QWidget {
public:
    Shape() { setFixedSize(266, 290); }
    // With a widget inside, which belongs to the shape like the rest.
    static Shape *withInner()
    {
        auto *shape = new Shape;
        auto *inner = new Solid(shape);
        inner->setGeometry(40, 40, 60, 30);
        return shape;
    }

    class Solid : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(200, 30, 30)); }
    };

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), 22, 22);
        QPainterPath dot;
        dot.addEllipse(QRectF(width() - 30, height() - 30, 15, 15));
        painter.fillPath(card.subtracted(dot), Qt::white);
        painter.fillRect(QRectF(16, 200, 120, 12), QColor(0, 0, 0, 120));
    }
};

// What the placeholder must show at `timeMs` on the clock: the shape, filled with the gradient
// through its alpha, drawn at 20 % opacity.
QImage expected(QWidget *shape, qint64 timeMs)
{
    QImage mask(shape->size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    shape->render(&mask, QPoint(), QRegion(), QWidget::DrawChildren);
    const double w = shape->width();
    const double h = shape->height();
    const double offset = (2 * CustomShimmer::sweepAt(timeMs) - 1) * w;
    QLinearGradient gradient(QPointF(offset, 0), QPointF(offset + w, h));
    const QColor base = CustomShimmer::baseColor();
    gradient.setColorAt(0, base);
    gradient.setColorAt(0.35, base);
    gradient.setColorAt(0.5, Qt::white);
    gradient.setColorAt(0.65, base);
    gradient.setColorAt(1, base);
    {
        QPainter fill(&mask);
        fill.setCompositionMode(QPainter::CompositionMode_SourceIn);
        fill.fillRect(QRectF(0, 0, w, h), gradient);
    }
    QImage out(shape->size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setOpacity(0.2);
    painter.drawImage(0, 0, mask);
    return out;
}

// The largest difference of a channel between two pictures, and where it is.
std::pair<int, QPoint> difference(const QImage &shown, const QImage &wanted)
{
    int worst = 0;
    QPoint at;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = wanted.pixel(x, y);
            const int d = std::max({qAbs(qAlpha(a) - qAlpha(b)), qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)),
                                    qAbs(qBlue(a) - qBlue(b))});
            if (d > worst) {
                worst = d;
                at = {x, y};
            }
        }
    }
    return {worst, at};
}

QImage picture(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

class TestCustomShimmer : public QObject {
    Q_OBJECT

private slots:
    // Frame after frame through more than one sweep, each as the gradient itself paints it.
    void drawsTheMovingGradient_data()
    {
        QTest::addColumn<bool>("inner");
        QTest::newRow("one widget") << false;
        QTest::newRow("a widget inside") << true;
    }
    void drawsTheMovingGradient()
    {
        QFETCH(bool, inner);
        tk::ManualClock clock;
        tk::ScopedClock scoped(clock);
        Shape *shape = inner ? Shape::withInner() : new Shape;
        CustomShimmer shimmer(shape);
        shimmer.resize(shape->size());
        shimmer.show();
        // The placeholder's own child lends its shape only to the placeholder: the picture to
        // expect comes from another one.
        std::unique_ptr<Shape> reference(inner ? Shape::withInner() : new Shape);
        for (int frame = 0; frame <= 20; ++frame) {
            const qint64 now = clock.now().toMSecsSinceEpoch();
            const QImage shown = picture(&shimmer);
            QCOMPARE(shown.size(), shape->size());
            const auto [worst, at] = difference(shown, expected(reference.get(), now));
            QVERIFY2(worst <= 2, qPrintable(QStringLiteral("frame %1 off by %2 at %3, %4").arg(frame).arg(worst).arg(at.x()).arg(at.y())));
            QVERIFY(shown.pixelColor(5, 100).alpha() > 40);
            clock.advance(tk::milliseconds(65));
        }
    }

    // Placeholders of one size but other shapes each show their own; those of the same shape,
    // whenever they appeared, shimmer in step.
    void shapesOfOneSize()
    {
        tk::ManualClock clock;
        tk::ScopedClock scoped(clock);
        CustomShimmer plain(new Shape);
        CustomShimmer other(Shape::withInner());
        for (CustomShimmer *shimmer : {&plain, &other}) {
            shimmer->resize(266, 290);
            shimmer->show();
        }
        Shape plainShape;
        std::unique_ptr<Shape> otherShape(Shape::withInner());
        clock.advance(tk::milliseconds(370));
        CustomShimmer later(new Shape);
        later.resize(266, 290);
        later.show();
        for (int frame = 0; frame < 6; ++frame) {
            const qint64 now = clock.now().toMSecsSinceEpoch();
            QVERIFY(difference(picture(&plain), expected(&plainShape, now)).first <= 2);
            QVERIFY(difference(picture(&other), expected(otherShape.get(), now)).first <= 2);
            QCOMPARE(picture(&later), picture(&plain));
            clock.advance(tk::milliseconds(110));
        }
    }
};

QTEST_MAIN(TestCustomShimmer)
#include "tst_custom_shimmer.moc"

// The badge's stand-in while the event first loads, over the event column.

#include "features/event/widgets/profile_image_shimmer.h"
#include "utils/color_constant.h"

#include <QtTest>

class TestProfileImageShimmer : public QObject {
    Q_OBJECT

private slots:
    // Laid over the event column (813 wide) below a banner of 360: a circle 115 across in the
    // middle of the column, reaching 31.5 above the banner's edge, its gold border over the shimmer;
    // presses go through.
    void placesTheCircleOverTheBannersEdge_data()
    {
        QTest::addColumn<int>("columnWidth");
        QTest::addColumn<double>("bannerWidth");
        QTest::newRow("event column") << 813 << 360.0;
        QTest::newRow("wide banner") << 1280 << 640.0;
    }
    void placesTheCircleOverTheBannersEdge()
    {
        QFETCH(int, columnWidth);
        QFETCH(double, bannerWidth);
        ProfileImageShimmer shimmer(360, 105, bannerWidth);
        shimmer.resize(columnWidth, 720);
        shimmer.show();
        QVERIFY(shimmer.testAttribute(Qt::WA_TransparentForMouseEvents));
        const QRectF circle = shimmer.circleRect();
        QCOMPARE(circle.size(), QSizeF(115, 115));
        QCOMPARE(circle.center().x(), columnWidth / 2.0);
        QCOMPARE(circle.top(), 328.5);

        QImage picture(shimmer.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        shimmer.render(&picture);
        const QPoint middle = circle.center().toPoint();
        QVERIFY(picture.pixelColor(middle).alpha() > 0); // the shimmering disc
        QCOMPARE(picture.pixelColor(middle.x(), int(circle.top()) + 1), ColorConstant::goldQuorvin()); // the border
        QCOMPARE(picture.pixelColor(middle.x(), int(circle.top()) - 2).alpha(), 0);
        QCOMPARE(picture.pixelColor(int(circle.left()) + 5, int(circle.top()) + 5).alpha(), 0); // outside the round
    }
};

QTEST_MAIN(TestProfileImageShimmer)
#include "tst_profile_image_shimmer.moc"

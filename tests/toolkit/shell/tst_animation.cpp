/*
 * Checks that tk::curves::easeIn() maps progress to the value of the CSS ease-in curve at seven
 * points from start to end.
 */
#include <tk/shell/animation.h>

#include <QtTest>

#include <cmath>

class TestAnimation : public QObject {
    Q_OBJECT
private slots:
    void easeIn_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("value");
        // Points of the cubic Bézier curve through (0.42, 0) and (1, 1), as the CSS ease-in gives
        // them; t³ would give 0.001, 0.016, 0.125, 0.422 and 0.729.
        QTest::newRow("start") << 0.0 << 0.0;
        QTest::newRow("a tenth") << 0.1 << 0.0170;
        QTest::newRow("a quarter") << 0.25 << 0.0935;
        QTest::newRow("half") << 0.5 << 0.3154;
        QTest::newRow("three quarters") << 0.75 << 0.6219;
        QTest::newRow("nine tenths") << 0.9 << 0.8394;
        QTest::newRow("end") << 1.0 << 1.0;
    }
    void easeIn()
    {
        QFETCH(double, progress);
        QFETCH(double, value);
        const double eased = tk::curves::easeIn().valueForProgress(progress);
        // A difference below 0.001 passes. On failure the eased value is printed to four places,
        // so the wrong number shows.
        QVERIFY2(std::abs(eased - value) < 0.001, qPrintable(QString::number(eased, 'f', 4)));
    }
};

QTEST_GUILESS_MAIN(TestAnimation)
#include "tst_animation.moc"

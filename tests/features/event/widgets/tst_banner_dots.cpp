// The page dots over the event screen's banners: a change of page fades two dots.

#include "features/event/widgets/event_banner.h"
#include "utils/color_constant.h"

#include <tk/clock.h>

#include <QtTest>

#include <cmath>

using namespace std::chrono_literals;

class TestBannerDots : public QObject {
    Q_OBJECT

private slots:
    // Over 200 ms, ease-in: at 96 ms the curve stands at 0.294 (t³ would give 0.111), so the new
    // dot has come that far from white to gold and the old one from gold to white; at 200 ms both
    // have their colours.
    void aNewPageFadesTheTwoDotsEasingIn()
    {
        tk::ManualClock clock;
        tk::ScopedClock scoped(clock);
        BannerDots dots(3);
        const QColor gold = ColorConstant::goldQuorvin();
        const QColor white = ColorConstant::whiteA700();
        QCOMPARE(dots.dotColor(0), gold);
        dots.setCurrent(1);
        clock.advance(96ms);
        const double eased = 0.2941;
        const auto blue = [](const QColor &from, const QColor &to, double t) {
            return from.blue() + (to.blue() - from.blue()) * t;
        };
        QVERIFY2(std::abs(dots.dotColor(1).blue() - blue(white, gold, eased)) <= 1,
                 qPrintable(QString::number(dots.dotColor(1).blue())));
        QVERIFY2(std::abs(dots.dotColor(0).blue() - blue(gold, white, eased)) <= 1,
                 qPrintable(QString::number(dots.dotColor(0).blue())));
        QCOMPARE(dots.dotColor(2), white);
        clock.advance(104ms);
        QCOMPARE(dots.dotColor(1), gold);
        QCOMPARE(dots.dotColor(0), white);
        QCOMPARE(clock.pendingTimers(), 0);
    }
};

QTEST_MAIN(TestBannerDots)
#include "tst_banner_dots.moc"

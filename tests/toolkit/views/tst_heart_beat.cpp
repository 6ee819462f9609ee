#include <tk/clock.h>
#include <tk/views/heart_beat.h>

#include <QPainter>
#include <QtTest>

namespace {

// A square of solid red.
class Square : public QWidget {
public:
    Square() { setFixedSize(100, 100); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::red); }
};

// A white window that counts how often it is painted.
class Host : public QWidget {
public:
    Host() { resize(300, 300); }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

} // namespace

class TestHeartBeat : public QObject {
    Q_OBJECT

    tk::ManualClock clock;
    tk::ScopedClock scoped{clock};

    // Moves the clock on frame by frame, letting the window paint in between.
    void advance(int ms)
    {
        for (int done = 0; done < ms; done += 16) {
            clock.advance(tk::milliseconds(std::min(16, ms - done)));
            QCoreApplication::processEvents();
        }
    }

private slots:
    void beatShape_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<double>("scale");
        QTest::newRow("start") << 0 << 1.0;
        QTest::newRow("first swell at its height") << 90 << tk::HeartBeat::kPeakScale;
        QTest::newRow("between the swells") << 200 << 1.0;
        QTest::newRow("second, smaller swell") << 320 << 1.08;
        QTest::newRow("rest") << 600 << 1.0;
        QTest::newRow("end of the second") << 999 << 1.0;
        QTest::newRow("next second") << 1090 << tk::HeartBeat::kPeakScale;
    }
    void beatShape()
    {
        QFETCH(int, ms);
        QFETCH(double, scale);
        QVERIFY(qAbs(tk::HeartBeat::scaleAt(tk::milliseconds(ms)) - scale) < 1e-9);
    }

    // The beat runs only while its widget is shown, from the first frame that draws it: no timer
    // before, after hiding (also through an ancestor), or once the widget is gone.
    void beatsOnlyWhileShown()
    {
        QCOMPARE(clock.pendingTimers(), 0);
        Host host;
        auto *heart = tk::beating(new Square);
        heart->setParent(&host);
        auto *beat = qobject_cast<tk::HeartBeat *>(heart->graphicsEffect());
        QVERIFY(beat);
        QCOMPARE(clock.pendingTimers(), 0);
        host.show();
        QVERIFY(beat->isBeating());
        QCOMPARE(clock.pendingTimers(), 0); // not drawn yet
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_COMPARE(clock.pendingTimers(), 1);
        host.hide();
        QVERIFY(!beat->isBeating());
        QCOMPARE(clock.pendingTimers(), 0);
        QCOMPARE(beat->scale(), 1.0);
        host.show();
        QTRY_COMPARE(clock.pendingTimers(), 1);
        heart->hide();
        QCOMPARE(clock.pendingTimers(), 0);
        heart->show();
        QTRY_COMPARE(clock.pendingTimers(), 1);
        delete heart;
        QCOMPARE(clock.pendingTimers(), 0);
    }

    // However long the first frame takes to come after the show, it draws the picture at rest,
    // and the swell follows from there.
    void firstFrameRestsHoweverLateItComes()
    {
        Host host;
        auto *heart = tk::beating(new Square);
        heart->setParent(&host);
        heart->move(100, 100);
        auto *beat = qobject_cast<tk::HeartBeat *>(heart->graphicsEffect());
        host.show();
        clock.advance(tk::milliseconds(90)); // the height of a swell, had the beat begun at the show
        QCOMPARE(beat->scale(), 1.0);
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_COMPARE(clock.pendingTimers(), 1);
        const QPoint justOutside(96, 150);
        QCOMPARE(host.grab().toImage().pixelColor(justOutside), QColor(Qt::white));
        advance(90);
        QVERIFY(qAbs(beat->scale() - tk::HeartBeat::kPeakScale) < 1e-9);
        QCOMPARE(host.grab().toImage().pixelColor(justOutside), QColor(Qt::red));
    }

    // The swell is drawn beyond the widget's edges, and a heart at rest draws nothing anew.
    void swellsBeyondItsEdgesAndRestsStill()
    {
        Host host;
        auto *heart = tk::beating(new Square);
        heart->setParent(&host);
        heart->move(100, 100);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QPoint justOutside(96, 150);

        QImage rest = host.grab().toImage();
        QCOMPARE(rest.pixelColor(justOutside), QColor(Qt::white));
        QCOMPARE(rest.pixelColor(150, 150), QColor(Qt::red));

        advance(90); // the first swell at its height: 6 pixels more on each side
        QImage swollen = host.grab().toImage();
        QCOMPARE(swollen.pixelColor(justOutside), QColor(Qt::red));
        QCOMPARE(swollen.pixelColor(92, 150), QColor(Qt::white));

        advance(500 - 90); // into the rest of the second
        QCOMPARE(host.grab().toImage().pixelColor(justOutside), QColor(Qt::white));
        const int paintsAtRest = host.paints;
        const int timersAtRest = clock.pendingTimers();
        advance(480);
        QCOMPARE(host.paints, paintsAtRest);
        QCOMPARE(timersAtRest, 1);
        advance(100); // the next beat
        QVERIFY(host.paints > paintsAtRest);
    }
};

QTEST_MAIN(TestHeartBeat)
#include "tst_heart_beat.moc"

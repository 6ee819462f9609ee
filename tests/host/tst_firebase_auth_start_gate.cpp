// The hold on the bridge's calls until its start has ended, alone: which calls begin the start,
// before and after the first frame, and how they end when the bridge closes.
#include "plugins/firebase_auth_start_gate.h"

#include <QCoro/QCoroTask>
#include <QtTest>

namespace {

using Need = FirebaseAuthStartGate::Need;

// The restore that the start runs, until `restored` is completed.
QCoro::Task<> restore(tk::Completer<bool> restored, QStringList *log)
{
    co_await restored;
    *log << QStringLiteral("restored");
}

// A call of the bridge: "<name> goes on" once the gate lets it, or "<name> <error code>".
QCoro::Task<> call(FirebaseAuthStartGate &gate, Need need, QStringList *log, QString name)
{
    const firebase_auth_bridge::Failure failure = co_await gate.ensureStarted(need);
    *log << name + QLatin1Char(' ') + (failure ? failure->code : QStringLiteral("goes on"));
}

struct Gate {
    bool appReady = true;
    int runs = 0;
    QStringList log;
    tk::Completer<bool> restored;
    FirebaseAuthStartGate gate{{[this] { return appReady; },
                                [this] {
                                    ++runs;
                                    return restore(restored, &log);
                                },
                                [this] { log << QStringLiteral("started"); }}};
};

} // namespace

class TestFirebaseAuthStartGate : public QObject {
    Q_OBJECT
private slots:
    void callsWaitForTheStart_data()
    {
        QTest::addColumn<bool>("heldForFirstFrame");
        QTest::addColumn<int>("need");
        QTest::addColumn<bool>("beginsAtOnce");
        QTest::newRow("query") << false << int(Need::Query) << true;
        QTest::newRow("action") << false << int(Need::Action) << true;
        QTest::newRow("query before the first frame") << true << int(Need::Query) << false;
        QTest::newRow("action before the first frame") << true << int(Need::Action) << true;
    }
    void callsWaitForTheStart()
    {
        QFETCH(bool, heldForFirstFrame);
        QFETCH(int, need);
        QFETCH(bool, beginsAtOnce);
        Gate g;
        if (heldForFirstFrame)
            g.gate.holdForFirstFrame();
        call(g.gate, Need(need), &g.log, QStringLiteral("call"));
        QCOMPARE(g.runs, beginsAtOnce ? 1 : 0);
        if (!beginsAtOnce) {
            g.gate.firstFrameDrawn();
            QCOMPARE(g.runs, 1);
        }
        QVERIFY(g.gate.hasBegun());
        QVERIFY(g.log.isEmpty());

        // The call goes on once the restore has ended and the start is reported.
        g.restored.complete(true);
        QCOMPARE(g.log, (QStringList{"restored", "started", "call goes on"}));
        call(g.gate, Need::Query, &g.log, QStringLiteral("later"));
        QCOMPARE(g.log.last(), QStringLiteral("later goes on"));
        QCOMPARE(g.runs, 1);
    }

    void withoutAnAppNothingBegins()
    {
        Gate g;
        g.appReady = false;
        call(g.gate, Need::Action, &g.log, QStringLiteral("early"));
        QCOMPARE(g.log, QStringList{"early no-app"});
        QVERIFY(!g.gate.startIfPossible());
        QVERIFY(!g.gate.hasBegun());

        g.appReady = true;
        QVERIFY(g.gate.startIfPossible());
        QCOMPARE(g.runs, 1);
        g.restored.complete(true);
        QVERIFY(g.gate.hasStarted());
    }

    void closingEndsTheHeldCalls()
    {
        Gate g;
        g.gate.holdForFirstFrame();
        call(g.gate, Need::Query, &g.log, QStringLiteral("query"));
        call(g.gate, Need::Action, &g.log, QStringLiteral("action"));
        QCOMPARE(g.runs, 1);
        g.gate.close();
        QCOMPARE(g.log, (QStringList{"query app-deleted", "action app-deleted"}));
        // A restore that ends after the close reports nothing.
        g.restored.complete(true);
        QCOMPARE(g.log.last(), QStringLiteral("restored"));
        QVERIFY(!g.gate.hasStarted());
    }
};

QTEST_GUILESS_MAIN(TestFirebaseAuthStartGate)
#include "tst_firebase_auth_start_gate.moc"

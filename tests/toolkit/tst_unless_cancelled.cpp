#include "tk/unless_cancelled.h"

#include <tk/completer.h>

#include <QCoro/QCoroTask>
#include <QtTest>

#include <optional>
#include <stdexcept>
#include <type_traits>

namespace {

// An error of the caller's own, of no standard type: it must arrive as it was given.
struct Closed {
    QString why;
};

// The task under the wait: ends when `end` is completed, with that value, or throwing when it is
// negative; notes its end either way.
QCoro::Task<int> valueWhen(tk::Completer<int> end, bool *ended)
{
    const int value = co_await end;
    *ended = true;
    if (value < 0)
        throw std::runtime_error("the task failed");
    co_return value;
}

QCoro::Task<> voidWhen(tk::Completer<int> end, bool *ended)
{
    co_await valueWhen(std::move(end), ended);
}

// What the waiter heard.
struct Outcome {
    bool done = false;
    std::optional<int> value; // 0 for a task without a result
    QString error; // "cancelled", "closed: <why>" or "failed: <what>"
};

template <typename T>
QCoro::Task<> record(QCoro::Task<T> wait, Outcome *out)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(wait);
            out->value = 0;
        } else {
            const T value = co_await std::move(wait);
            out->value = value;
        }
    } catch (const tk::Cancelled &) {
        out->error = QStringLiteral("cancelled");
    } catch (const Closed &closed) {
        out->error = QStringLiteral("closed: ") + closed.why;
    } catch (const std::runtime_error &failure) {
        out->error = QStringLiteral("failed: ") + QString::fromUtf8(failure.what());
    }
    out->done = true;
}

// Starts the wait for a task of `kind` ("value" or "void") that ends with `end`, raced against
// `token`; with `closedError`, the wait is given Closed{"by the owner"} to end with.
void startWait(const QString &kind, tk::Completer<int> end, bool *ended, tk::CancellationToken token, bool closedError,
               Outcome *out)
{
    if (kind == u"value") {
        QCoro::Task<int> task = valueWhen(std::move(end), ended);
        if (closedError)
            record(tk::unlessCancelled(std::move(task), token, Closed{QStringLiteral("by the owner")}), out);
        else
            record(tk::unlessCancelled(std::move(task), token), out);
        return;
    }
    QCoro::Task<> task = voidWhen(std::move(end), ended);
    if (closedError)
        record(tk::unlessCancelled(std::move(task), token, Closed{QStringLiteral("by the owner")}), out);
    else
        record(tk::unlessCancelled(std::move(task), token), out);
}

} // namespace

class TestUnlessCancelled : public QObject {
    Q_OBJECT
private slots:
    // The task ends first: the waiter hears what it gave, and a later cancel is not heard.
    void taskEndsFirst_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("endValue");
        QTest::addColumn<bool>("endedBeforeTheCall");
        QTest::addColumn<QString>("error");
        QTest::newRow("value") << QStringLiteral("value") << 7 << false << QString();
        QTest::newRow("value of a task that has ended already") << QStringLiteral("value") << 7 << true << QString();
        QTest::newRow("void") << QStringLiteral("void") << 0 << false << QString();
        QTest::newRow("void task that has ended already") << QStringLiteral("void") << 0 << true << QString();
        QTest::newRow("value task throws")
            << QStringLiteral("value") << -1 << false << QStringLiteral("failed: the task failed");
        QTest::newRow("void task throws")
            << QStringLiteral("void") << -1 << false << QStringLiteral("failed: the task failed");
        QTest::newRow("task that has thrown already")
            << QStringLiteral("value") << -1 << true << QStringLiteral("failed: the task failed");
    }
    void taskEndsFirst()
    {
        QFETCH(QString, kind);
        QFETCH(int, endValue);
        QFETCH(bool, endedBeforeTheCall);
        QFETCH(QString, error);
        tk::CancellationToken token;
        tk::Completer<int> end;
        if (endedBeforeTheCall)
            end.complete(endValue);
        bool ended = false;
        Outcome outcome;
        startWait(kind, end, &ended, token, /*closedError=*/true, &outcome);
        QCOMPARE(outcome.done, endedBeforeTheCall);
        end.complete(endValue);
        QVERIFY(ended);
        QVERIFY(outcome.done);
        QCOMPARE(outcome.error, error);
        if (error.isEmpty())
            QCOMPARE(outcome.value, std::optional<int>(endValue));
        else
            QVERIFY(!outcome.value);

        token.cancel(); // the wait has left the token: nothing more is heard
        QCOMPARE(outcome.error, error);
    }

    // The token is cancelled first: the waiter resumes from inside cancel(), with the error it was
    // given or tk::Cancelled; the task runs on to its end, which nobody hears.
    void tokenCancelledFirst_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("closedError");
        QTest::addColumn<int>("endValue");
        QTest::newRow("value, own error") << QStringLiteral("value") << true << 7;
        QTest::newRow("value, tk::Cancelled") << QStringLiteral("value") << false << 7;
        QTest::newRow("void, own error") << QStringLiteral("void") << true << 0;
        QTest::newRow("void, tk::Cancelled") << QStringLiteral("void") << false << 0;
        QTest::newRow("task that throws later") << QStringLiteral("value") << true << -1;
    }
    void tokenCancelledFirst()
    {
        QFETCH(QString, kind);
        QFETCH(bool, closedError);
        QFETCH(int, endValue);
        const QString error = closedError ? QStringLiteral("closed: by the owner") : QStringLiteral("cancelled");
        tk::CancellationToken token;
        tk::Completer<int> end;
        bool ended = false;
        Outcome outcome;
        startWait(kind, end, &ended, token, closedError, &outcome);
        QVERIFY(!outcome.done);
        token.cancel();
        QVERIFY(outcome.done); // at once, not on a later turn of the event loop
        QCOMPARE(outcome.error, error);
        QVERIFY(!ended);

        end.complete(endValue);
        QVERIFY(ended);
        QCOMPARE(outcome.error, error);
        QVERIFY(!outcome.value);
    }

    // A token cancelled before the call ends the wait at once; the task still runs to its end.
    void cancelledBeforeTheCall_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("closedError");
        QTest::newRow("value, own error") << QStringLiteral("value") << true;
        QTest::newRow("void, tk::Cancelled") << QStringLiteral("void") << false;
    }
    void cancelledBeforeTheCall()
    {
        QFETCH(QString, kind);
        QFETCH(bool, closedError);
        tk::CancellationToken token;
        token.cancel();
        tk::Completer<int> end;
        bool ended = false;
        Outcome outcome;
        startWait(kind, end, &ended, token, closedError, &outcome);
        QVERIFY(outcome.done);
        QCOMPARE(outcome.error, closedError ? QStringLiteral("closed: by the owner") : QStringLiteral("cancelled"));
        end.complete(3);
        QVERIFY(ended);
        QVERIFY(!outcome.value);
    }

    // One token races several waits: each that is still waiting ends once, the ended ones not again.
    void oneTokenSeveralWaits()
    {
        tk::CancellationToken token;
        tk::Completer<int> first, second;
        bool firstEnded = false, secondEnded = false;
        Outcome firstOutcome, secondOutcome;
        startWait(QStringLiteral("value"), first, &firstEnded, token, false, &firstOutcome);
        startWait(QStringLiteral("void"), second, &secondEnded, token, false, &secondOutcome);
        first.complete(1);
        QCOMPARE(firstOutcome.value, std::optional<int>(1));
        token.cancel();
        QCOMPARE(firstOutcome.error, QString());
        QCOMPARE(secondOutcome.error, QStringLiteral("cancelled"));
        second.complete(2);
        QVERIFY(secondEnded);
        QVERIFY(!secondOutcome.value);
    }
};

QTEST_GUILESS_MAIN(TestUnlessCancelled)
#include "tst_unless_cancelled.moc"

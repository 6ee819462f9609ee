/*
 * Checks method and event channels carried over one BinaryMessenger. A serving channel and a
 * calling channel opened on the same name meet through that messenger, so each test builds a
 * messenger, sets a handler and then calls or listens. Method results are awaited with
 * QCoro::waitFor or co_await, or taken through a callback, and are checked for success, error and
 * not-implemented. Some tests check calls left waiting when the messenger closes or is destroyed,
 * and replies that a handler drops. The event tests check that several listeners share one stream
 * and that a messenger rebuilt at the same address starts with no old subscriptions.
 */
#include <tk/event_channel.h>
#include <tk/method_channel.h>

#include <QCborMap>
#include <QCoro/QCoroTask>
#include <QtTest>

class TestChannels : public QObject {
    Q_OBJECT
private slots:
    // The handler copies what arrived into `received` and echoes it back. Both are checked against
    // the value `sent` had before it was changed, so the call must take its own copy of the
    // arguments when invokeMethod is called.
    void methodCallDeliversACopy()
    {
        tk::BinaryMessenger messenger;
        tk::MethodChannel serving(messenger, QStringLiteral("test/echo"));
        QCborMap received;
        serving.setMethodCallHandler([&](const tk::MethodCall &call, tk::MethodChannel::ResultCallback result) {
            received = call.arguments.toMap();
            result(tk::MethodResult::success(call.arguments));
        });

        QCborMap sent{{QStringLiteral("name"), QStringLiteral("first")}};
        tk::MethodChannel calling(messenger, QStringLiteral("test/echo"));
        // The call is made here but is only awaited after `sent` has been changed.
        auto task = calling.invokeMethod(QStringLiteral("echo"), sent);
        // Changing what was sent after the call changes nothing on the other side.
        sent.insert(QStringLiteral("name"), QStringLiteral("changed"));
        const tk::MethodResult result = QCoro::waitFor(std::move(task));
        QVERIFY(result.isSuccess());
        QCOMPARE(received.value(QStringLiteral("name")).toString(), QStringLiteral("first"));
        QCOMPARE(result.value().toMap().value(QStringLiteral("name")).toString(), QStringLiteral("first"));
    }

    // Covers three outcomes that are not success: an error with a code and message from an
    // asynchronous handler, notImplemented from that handler for a method it does not know, and
    // notImplemented for a name no handler serves.
    void errorsAndUnservedChannels()
    {
        tk::BinaryMessenger messenger;
        tk::MethodChannel serving(messenger, QStringLiteral("test/fails"));
        serving.setAsyncMethodCallHandler([](tk::MethodCall call) -> QCoro::Task<tk::MethodResult> {
            if (call.method == QLatin1String("known"))
                co_return tk::MethodResult::error(QStringLiteral("bad-thing"), QStringLiteral("went wrong"));
            co_return tk::MethodResult::notImplemented();
        });
        tk::MethodChannel calling(messenger, QStringLiteral("test/fails"));
        auto failed = QCoro::waitFor(calling.invokeMethod(QStringLiteral("known")));
        QVERIFY(failed.isError());
        QCOMPARE(failed.error().code, QStringLiteral("bad-thing"));
        QCOMPARE(failed.error().message, QStringLiteral("went wrong"));
        QVERIFY(QCoro::waitFor(calling.invokeMethod(QStringLiteral("unknown"))).isNotImplemented());

        // No handler is set on this name, so the call is answered as unserved.
        tk::MethodChannel nobody(messenger, QStringLiteral("test/nobody"));
        QVERIFY(QCoro::waitFor(nobody.invokeMethod(QStringLiteral("anything"))).isNotImplemented());
    }

    // Calls still waiting when the messenger closes, or goes, are answered as unserved. The code
    // that answer resumes calls again, as a failed sign-out does; that call is answered at once,
    // so the coroutine ends and lets go of what its frame holds. An answer that comes after that
    // changes nothing.
    void callsInFlightEndWhenTheMessengerCloses_data()
    {
        // In the false row the messenger is closed and the object is kept; in the true row it is
        // destroyed through the unique_ptr.
        QTest::addColumn<bool>("destroy");
        QTest::newRow("closed") << false;
        QTest::newRow("destroyed") << true;
    }
    void callsInFlightEndWhenTheMessengerCloses()
    {
        QFETCH(bool, destroy);
        // Held in a unique_ptr so the destroyed row can end the messenger mid-test while the
        // channels built on it still exist.
        auto messenger = std::make_unique<tk::BinaryMessenger>();
        tk::MethodChannel serving(*messenger, QStringLiteral("test/silent"));
        std::vector<tk::MethodChannel::ResultCallback> kept; // never answered in time
        // The handler stores each reply instead of answering it, so the size of `kept` counts the
        // calls that reached the handler.
        serving.setMethodCallHandler([&kept](const tk::MethodCall &, tk::MethodChannel::ResultCallback result) {
            kept.push_back(std::move(result));
        });
        tk::MethodChannel calling(*messenger, QStringLiteral("test/silent"));
        auto outcomes = std::make_shared<QStringList>(); // the frame's own, in case it outlives the test
        auto held = std::make_shared<int>(0);             // what a frame keeps alive, as services are
        const std::weak_ptr<int> heldByTheFrame = held;
        // The channel, the held pointer and the outcome list are taken by value and live in the
        // coroutine frame. The unnamed shared_ptr<int> is there only so that its expiry shows the
        // frame was freed.
        auto twice = [](tk::MethodChannel channel, std::shared_ptr<int>, std::shared_ptr<QStringList> out) -> QCoro::Task<> {
            const tk::MethodResult first = co_await channel.invokeMethod(QStringLiteral("delete"));
            *out << (first.isNotImplemented() ? QStringLiteral("unserved") : QStringLiteral("answered"));
            const tk::MethodResult again = co_await channel.invokeMethod(QStringLiteral("delete"));
            *out << (again.isNotImplemented() ? QStringLiteral("unserved") : QStringLiteral("answered"));
        };
        // The returned task is not kept, so the coroutine's progress shows only through `outcomes`
        // and `heldByTheFrame`.
        twice(calling, std::move(held), outcomes);
        QTRY_COMPARE(kept.size(), std::size_t(1));
        QVERIFY(outcomes->isEmpty());

        // In both rows the pending call must be answered at once, because the checks that follow
        // run without processing events.
        if (destroy)
            messenger.reset();
        else
            messenger->close();
        // The first answer is unserved. The second call, made from inside that answer, is answered
        // as unserved too, without reaching a handler.
        QCOMPARE(*outcomes, (QStringList{"unserved", "unserved"}));
        // The coroutine ran to its end and its frame, holding the only other reference, was
        // destroyed.
        QVERIFY(heldByTheFrame.expired());
        QCOMPARE(kept.size(), std::size_t(1)); // the second call reached no handler

        // Answering the kept reply late must not add a third outcome, even after queued events
        // have had a turn.
        kept.front()(tk::MethodResult::success(1));
        QCoreApplication::processEvents();
        QCOMPARE(outcomes->size(), 2);
    }

    // A handler that lets go of its reply without answering, at once or when the object that
    // held it goes (a plugin destroyed before its work finished), answers as a channel nobody
    // serves, on a later turn; the messenger lives on.
    void aReplyLetGoOfAnswersUnserved_data()
    {
        // false: the handler drops its reply when it returns. true: a connection on `plugin`
        // captures the reply, so it is let go only when plugin is destroyed.
        QTest::addColumn<bool>("heldByAPlugin");
        QTest::newRow("dropped at once") << false;
        QTest::newRow("held by a plugin that goes") << true;
    }
    void aReplyLetGoOfAnswersUnserved()
    {
        QFETCH(bool, heldByAPlugin);
        tk::BinaryMessenger messenger;
        auto plugin = std::make_unique<QObject>();
        tk::MethodChannel serving(messenger, QStringLiteral("test/forgetful"));
        // objectNameChanged is never emitted here, so the captured reply is never called; it only
        // goes away with the connection.
        serving.setMethodCallHandler([&](const tk::MethodCall &, tk::MethodChannel::ResultCallback result) {
            if (heldByAPlugin)
                QObject::connect(plugin.get(), &QObject::objectNameChanged, plugin.get(),
                                 [result] { result(tk::MethodResult::success(1)); });
        });
        std::optional<tk::MethodResult> answer;
        // A temporary channel makes the call with a callback. The answer still arrives after that
        // channel is gone.
        tk::MethodChannel(messenger, QStringLiteral("test/forgetful"))
            .invokeMethod(QStringLiteral("work"), {}, [&answer](tk::MethodResult result) { answer = std::move(result); });
        // By now a dropped reply has been answered, while a reply still held by the plugin leaves
        // `answer` empty.
        QTest::qWait(10);
        QCOMPARE(answer.has_value(), !heldByAPlugin);
        // Destroying the plugin frees the last copy of the reply, which then answers as not
        // implemented.
        plugin.reset();
        QTRY_VERIFY(answer);
        QVERIFY(answer->isNotImplemented());
    }

    void streamsFanOutAndStop()
    {
        tk::BinaryMessenger messenger;
        tk::EventChannel serving(messenger, QStringLiteral("test/stream"));
        tk::EventSink sink;
        int listens = 0, cancels = 0;
        // The handler keeps the sink so the test can push events. Returning nullopt accepts the
        // listen instead of failing it with a ChannelError.
        serving.setStreamHandler({[&](const QCborValue &, const tk::EventSink &s) -> std::optional<tk::ChannelError> {
                                      ++listens;
                                      sink = s;
                                      return std::nullopt;
                                  },
                                  [&](const QCborValue &) { ++cancels; }});
        tk::EventChannel listening(messenger, QStringLiteral("test/stream"));
        QList<qint64> first, second;
        auto a = listening.listen([&](const QCborValue &v) { first << v.toInteger(); });
        auto b = listening.listen([&](const QCborValue &v) { second << v.toInteger(); });
        // Two listeners on one name reach the handler's listen only once, and the sink is set only
        // after it runs.
        QTRY_COMPARE(listens, 1);
        sink.success(1);
        sink.success(2);
        QTRY_COMPARE(second.size(), 2);
        QCOMPARE(first, (QList<qint64>{1, 2}));
        // After a cancels, event 3 reaches b alone, so `first` keeps two values.
        a.cancel();
        sink.success(3);
        QTRY_COMPARE(second.size(), 3);
        QCOMPARE(first.size(), 2);
        b.cancel();
        // Only the last listener's cancel reaches the handler's cancel callback, and that also
        // makes the sink inactive.
        QTRY_COMPARE(cancels, 1);
        QVERIFY(!sink.isActive());
    }

    // A subscription that outlives its messenger must not capture the stream of a messenger built
    // later in the same place, nor cancel the listener of that one.
    void aMessengerInTheSamePlaceStartsAfresh()
    {
        // reset followed by emplace reuses the optional's storage, so the new messenger lands at
        // the same address as the old one.
        std::optional<tk::BinaryMessenger> messenger;
        tk::EventSink sink;
        // Serves the current messenger with a handler that keeps the sink and sends 0 at once to
        // each listener; it has no cancel callback.
        const auto serve = [&] {
            tk::EventChannel(*messenger, QStringLiteral("test/reborn"))
                .setStreamHandler({[&](const QCborValue &, const tk::EventSink &s) -> std::optional<tk::ChannelError> {
                    sink = s;
                    s.success(0);
                    return std::nullopt;
                },
                                   {}});
        };
        messenger.emplace();
        serve();
        QList<qint64> stale, fresh;
        auto old = tk::EventChannel(*messenger, QStringLiteral("test/reborn"))
                       .listen([&](const QCborValue &v) { stale << v.toInteger(); });
        QTRY_COMPARE(stale.size(), 1);

        // Checked so the test really covers a messenger rebuilt at the old address.
        const tk::BinaryMessenger *place = &*messenger;
        messenger.reset();
        messenger.emplace();
        QCOMPARE(&*messenger, place);
        serve();
        auto current = tk::EventChannel(*messenger, QStringLiteral("test/reborn"))
                           .listen([&](const QCborValue &v) { fresh << v.toInteger(); });
        QTRY_COMPARE(fresh, QList<qint64>{0});
        // Cancelling the subscription left from the destroyed messenger must neither stop
        // `current` nor receive the event sent afterwards.
        old.cancel();
        sink.success(1);
        QTRY_COMPARE(fresh, (QList<qint64>{0, 1}));
        QCOMPARE(stale, QList<qint64>{0});
    }

    void unservedStreamReportsNotImplemented()
    {
        tk::BinaryMessenger messenger;
        tk::EventChannel listening(messenger, QStringLiteral("test/none"));
        QString code;
        // With no stream handler on the name, the error callback later receives the code
        // channel-not-implemented.
        auto sub = listening.listen([](const QCborValue &) {}, [&](const tk::ChannelError &e) { code = e.code; });
        QTRY_COMPARE(code, QStringLiteral("channel-not-implemented"));
    }
};

QTEST_GUILESS_MAIN(TestChannels)
#include "tst_channels.moc"

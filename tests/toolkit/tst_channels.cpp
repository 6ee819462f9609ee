#include <tk/event_channel.h>
#include <tk/method_channel.h>

#include <QCborMap>
#include <QCoro/QCoroTask>
#include <QtTest>

class TestChannels : public QObject {
    Q_OBJECT
private slots:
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
        auto task = calling.invokeMethod(QStringLiteral("echo"), sent);
        // Changing what was sent after the call changes nothing on the other side.
        sent.insert(QStringLiteral("name"), QStringLiteral("changed"));
        const tk::MethodResult result = QCoro::waitFor(std::move(task));
        QVERIFY(result.isSuccess());
        QCOMPARE(received.value(QStringLiteral("name")).toString(), QStringLiteral("first"));
        QCOMPARE(result.value().toMap().value(QStringLiteral("name")).toString(), QStringLiteral("first"));
    }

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

        tk::MethodChannel nobody(messenger, QStringLiteral("test/nobody"));
        QVERIFY(QCoro::waitFor(nobody.invokeMethod(QStringLiteral("anything"))).isNotImplemented());
    }

    void aCallInFlightEndsWhenTheMessengerGoes()
    {
        auto messenger = std::make_unique<tk::BinaryMessenger>();
        tk::MethodChannel serving(*messenger, QStringLiteral("test/silent"));
        serving.setMethodCallHandler([](const tk::MethodCall &, tk::MethodChannel::ResultCallback) {
            // never answers
        });
        tk::MethodChannel calling(*messenger, QStringLiteral("test/silent"));
        std::optional<tk::MethodResult> result;
        auto wait = [](tk::MethodChannel channel, std::optional<tk::MethodResult> *out) -> QCoro::Task<> {
            *out = co_await channel.invokeMethod(QStringLiteral("anything"));
        };
        wait(calling, &result);
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(!result);
        messenger.reset();
        QVERIFY(result && result->isNotImplemented());
    }

    void streamsFanOutAndStop()
    {
        tk::BinaryMessenger messenger;
        tk::EventChannel serving(messenger, QStringLiteral("test/stream"));
        tk::EventSink sink;
        int listens = 0, cancels = 0;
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
        QTRY_COMPARE(listens, 1);
        sink.success(1);
        sink.success(2);
        QTRY_COMPARE(second.size(), 2);
        QCOMPARE(first, (QList<qint64>{1, 2}));
        a.cancel();
        sink.success(3);
        QTRY_COMPARE(second.size(), 3);
        QCOMPARE(first.size(), 2);
        b.cancel();
        QTRY_COMPARE(cancels, 1);
        QVERIFY(!sink.isActive());
    }

    // A subscription that outlives its messenger must not capture the stream of a messenger built
    // later in the same place, nor cancel the listener of that one.
    void aMessengerInTheSamePlaceStartsAfresh()
    {
        std::optional<tk::BinaryMessenger> messenger;
        tk::EventSink sink;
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

        const tk::BinaryMessenger *place = &*messenger;
        messenger.reset();
        messenger.emplace();
        QCOMPARE(&*messenger, place);
        serve();
        auto current = tk::EventChannel(*messenger, QStringLiteral("test/reborn"))
                           .listen([&](const QCborValue &v) { fresh << v.toInteger(); });
        QTRY_COMPARE(fresh, QList<qint64>{0});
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
        auto sub = listening.listen([](const QCborValue &) {}, [&](const tk::ChannelError &e) { code = e.code; });
        QTRY_COMPARE(code, QStringLiteral("channel-not-implemented"));
    }
};

QTEST_GUILESS_MAIN(TestChannels)
#include "tst_channels.moc"

#include "core/widgets/circular_network_image.h"
#include "core/widgets/custom_network_image.h"
#include "core/widgets/custom_shimmer.h"
#include "core/widgets/image_cache_store.h"
#include "kit_shell.h"
#include "widget/icon_glyph.h"

#include <QBuffer>
#include <QFile>
#include <QHttpServer>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestNetworkImages : public QObject {
    Q_OBJECT

    QHttpServer server;
    quint16 port = 0;
    QHash<QString, int> hits;
    std::vector<std::shared_ptr<QHttpServerResponder>> held;
    QNetworkAccessManager network;
    std::unique_ptr<tk::ManualClock> clock;
    std::unique_ptr<tk::ScopedClock> scoped;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ImageCacheStore> store;

    static QByteArray png(QSize size = {8, 8})
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path); }

    std::unique_ptr<ImageCacheStore> makeStore()
    {
        return std::make_unique<ImageCacheStore>(
            ImageCacheStore::Config{ImageCacheStore::kName, dir->path(), 7 * 24 * 3600, 20, 10}, &network);
    }

    // Loads one address through the store and waits for the answer.
    bool load(const QString &address)
    {
        bool done = false, ok = false;
        store->get(QUrl(address), this, [&](const QByteArray *bytes) {
            done = true;
            ok = bytes != nullptr;
        });
        if (!QTest::qWaitFor([&] { return done; }, 5000))
            return false;
        return ok;
    }

    QStringList keys()
    {
        QStringList result;
        for (const auto &entry : store->entries())
            result << entry.key;
        return result;
    }

private slots:
    void initTestCase()
    {
        server.route("/img/<arg>", [this](const QString &name) {
            ++hits[name];
            return QHttpServerResponse("image/png", png());
        });
        server.route("/missing", [this] {
            ++hits[QStringLiteral("missing")];
            return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
        });
        server.route("/hold/<arg>", [this](const QString &name, const QHttpServerRequest &, QHttpServerResponder &&responder) {
            ++hits[name];
            held.push_back(std::make_shared<QHttpServerResponder>(std::move(responder)));
        });
        port = server.listen(QHostAddress::LocalHost);
        QVERIFY(port != 0);
    }

    void init()
    {
        hits.clear();
        held.clear();
        clock = std::make_unique<tk::ManualClock>();
        scoped = std::make_unique<tk::ScopedClock>(*clock);
        dir = std::make_unique<QTemporaryDir>();
        store = makeStore();
    }
    void cleanup()
    {
        for (auto &responder : std::exchange(held, {}))
            responder->write(QHttpServerResponder::StatusCode::NotFound);
        store.reset();
        scoped.reset();
        clock.reset();
    }

    void keepsTwentyLeastRecentlyUsedOut()
    {
        for (int i = 0; i < 20; ++i) {
            QVERIFY(load(url(QStringLiteral("/img/%1").arg(i))));
            clock->advance(tk::milliseconds(1000));
        }
        QVERIFY(load(url("/img/0"))); // used again: now the most recent
        QCOMPARE(hits.value("0"), 1);
        clock->advance(tk::milliseconds(1000));
        QVERIFY(load(url("/img/20")));
        const QStringList stored = keys();
        QCOMPARE(stored.size(), 20);
        QCOMPARE(stored.first(), url("/img/20"));
        QCOMPARE(stored.at(1), url("/img/0"));
        QVERIFY(!stored.contains(url("/img/1")));
        QCOMPARE(QDir(store->filesPath()).entryList(QDir::Files).size(), 20);

        // The index survives a restart under the store's name.
        QVERIFY(QFile::exists(dir->filePath("quorvinCacheKey.json")));
        store = makeStore();
        QCOMPARE(keys(), stored);
        QVERIFY(load(url("/img/5")));
        QCOMPARE(hits.value("5"), 1);
    }

    void dropsEntriesUnusedForSevenDays()
    {
        QVERIFY(load(url("/img/a")));
        clock->advance(tk::milliseconds(qint64(7) * 24 * 3600 * 1000));
        QCOMPARE(keys().size(), 1); // exactly 7 days: still kept
        QVERIFY(load(url("/img/a")));
        QCOMPARE(hits.value("a"), 1);
        clock->advance(tk::milliseconds(qint64(7) * 24 * 3600 * 1000 + 1000));
        QVERIFY(keys().isEmpty());
        QVERIFY(QDir(store->filesPath()).entryList(QDir::Files).isEmpty());
        QVERIFY(load(url("/img/a")));
        QCOMPARE(hits.value("a"), 2);
    }

    void concurrentLoadsShareOneDownload()
    {
        int delivered = 0;
        for (int i = 0; i < 5; ++i)
            store->get(QUrl(url("/img/same")), this, [&](const QByteArray *bytes) { delivered += bytes != nullptr; });
        QTRY_COMPARE(delivered, 5);
        QCOMPARE(hits.value("same"), 1);
        QCOMPARE(keys().size(), 1);
    }

    void atMostTenDownloadsAtOnce()
    {
        int delivered = 0;
        for (int i = 0; i < 15; ++i)
            store->get(QUrl(url(QStringLiteral("/hold/%1").arg(i))), this, [&](const QByteArray *) { ++delivered; });
        // The network layer itself runs six connections per host; the store hands it ten.
        QCOMPARE(store->activeDownloads(), 10);
        QCOMPARE(store->downloadsStarted(), 10);
        QTRY_VERIFY(!held.empty());
        const QByteArray body = png();
        while (delivered < 15) {
            for (auto &responder : std::exchange(held, {}))
                responder->write(body, "image/png");
            QVERIFY(store->activeDownloads() <= 10);
            if (!QTest::qWaitFor([&] { return delivered == 15 || !held.empty(); }, 3000))
                break;
        }
        QCOMPARE(delivered, 15);
        QCOMPARE(store->downloadsStarted(), 15);
        QCOMPARE(keys().size(), 15);
    }

    void failedRoundImageShowsTheGlyph_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("not found") << QStringLiteral("/missing");
        QTest::newRow("not http") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("empty") << QString();
    }
    void failedRoundImageShowsTheGlyph()
    {
        QFETCH(QString, address);
        const QString target = address.startsWith('/') ? url(address) : address;
        CircularCachedNetworkImage image(target, 30, store.get());
        QCOMPARE(image.size(), QSize(60, 60));
        QTRY_COMPARE(image.state(), CircularCachedNetworkImage::State::Failed);
        auto *glyph = image.findChild<IconGlyph *>();
        QVERIFY(glyph);
        QCOMPARE(glyph->glyphSize(), 15.0);
        QCOMPARE(glyph->codePoint(), IconGlyph::kWarning);
        QCOMPARE(glyph->color(), QColor(0xF4, 0x43, 0x36));
        QCOMPARE(hits.value("missing"), address == "/missing" ? 1 : 0);
    }

    void roundImageLoadsThroughTheStore()
    {
        auto shell = kittest::makeShell();
        auto *image = new CircularCachedNetworkImage(url("/img/face"), 30, store.get(), shell->currentWidget());
        QVERIFY(image->findChild<CustomShimmer *>()); // while loading
        QTRY_COMPARE(image->state(), CircularCachedNetworkImage::State::Loaded);
        QVERIFY(!image->findChild<IconGlyph *>());
        const QImage shown = image->grab().toImage();
        QCOMPARE(shown.pixelColor(30, 30), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(1, 1).alpha(), 0); // clipped to the circle
        CircularCachedNetworkImage again(url("/img/face"), 30, store.get());
        QCOMPARE(again.state(), CircularCachedNetworkImage::State::Loaded); // from the store at once
        QCOMPARE(hits.value("face"), 1);
    }

    void plainImageSpinsWithoutLength()
    {
        CustomCachedNetworkImage::clearMemoryCache();
        CustomCachedNetworkImage image(url("/hold/plain"), std::nullopt, true, &network);
        QTRY_COMPARE(int(held.size()), 1);
        QCOMPARE(image.progressSize(), 25.0);
        QCOMPARE(image.state(), CustomCachedNetworkImage::State::Loading);
        QVERIFY(!image.progress()); // no length known: the ring spins
        // Taken out, so that the clean-up does not answer the same request a second time (the
        // stray answer would reach the next request on the kept-alive connection).
        std::exchange(held, {}).front()->write(png(QSize(40, 20)), "image/png");
        QTRY_COMPARE(image.state(), CustomCachedNetworkImage::State::Loaded);
        QCOMPARE(image.sizeHint(), QSize(40, 20));
        // Never scaled up, scaled down to fit.
        QCOMPARE(CustomCachedNetworkImage::imageRect({40, 20}, {100, 100}), QRectF(30, 40, 40, 20));
        QCOMPARE(CustomCachedNetworkImage::imageRect({40, 20}, {20, 20}), QRectF(0, 5, 20, 10));
        CustomCachedNetworkImage failed(QStringLiteral("ftp://127.0.0.1/x.png"), std::nullopt, true, &network);
        QCOMPARE(failed.state(), CustomCachedNetworkImage::State::Failed);
    }

    // An image deleted while it loads reports nothing: a listener that owns it (and is being
    // destroyed itself) must not hear from it.
    void deletedWhileLoadingReportsNothing()
    {
        CustomCachedNetworkImage::clearMemoryCache();
        auto *image = new CustomCachedNetworkImage(url("/hold/gone"), std::nullopt, false, &network);
        QTRY_COMPARE(int(held.size()), 1);
        int reports = 0;
        connect(image, &CustomCachedNetworkImage::stateChanged, this, [&reports] { ++reports; });
        delete image;
        QCoreApplication::processEvents();
        QCOMPARE(reports, 0);
    }
};

QTEST_MAIN(TestNetworkImages)
#include "tst_network_images.moc"

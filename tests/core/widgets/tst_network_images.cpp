/*
 * Exercises the network image widgets and the on-disk image store against a local HTTP server
 * started once for the run. Its routes count hits per name and answer with a small red PNG, a 404,
 * a redirect, or not at all: /hold/ keeps the responder so a test decides when, and whether, to
 * answer. Each test gets a fresh manual clock installed through a ScopedClock, a new temporary
 * directory and store, and emptied failure and memory caches, so eviction and expiry follow
 * clock->advance rather than real time. Cleanup answers any request still held with a 404 before
 * the store and clock are destroyed.
 */
#include "core/widgets/circular_network_image.h"
#include "core/widgets/custom_network_image.h"
#include "core/widgets/custom_shimmer.h"
#include "core/widgets/image_cache_store.h"
#include "core/widgets/picture_download.h"
#include "kit_shell.h"
#include "streaming_picture_server.h"
#include "widget/icon_glyph.h"

#include <QBuffer>
#include <QFile>
#include <QHttpServer>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestNetworkImages : public QObject {
    Q_OBJECT

    QHttpServer server;
    // Set by listen() in initTestCase; url() builds every test address from it.
    quint16 port = 0;
    // Request count per route argument, written by the route handlers; a count that stays at 1
    // proves a later load came from a cache.
    QHash<QString, int> hits;
    // Responders of /hold/ requests, moved out of the handler so a test can answer them later;
    // shared_ptr lets them be stored in a vector.
    std::vector<std::shared_ptr<QHttpServerResponder>> held;
    std::vector<QPointer<QTcpSocket>> heldSockets; // the connections of the held requests
    QNetworkAccessManager network;
    std::unique_ptr<tk::ManualClock> clock;
    // The manual clock takes effect through this object; cleanup resets it before the clock it was
    // given.
    std::unique_ptr<tk::ScopedClock> scoped;
    // A new directory per test, so no store entries carry over between tests.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ImageCacheStore> store;

    // Encodes a solid red image as PNG bytes in memory; the red lets
    // roundImageLoadsThroughTheStore check drawn pixels, and the size lets tests check sizeHint.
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
        // The seven days in seconds, 20 and 10 are the expiry, entry count and download count the
        // tests below assert; calling this again on the same directory reopens the saved index.
        return std::make_unique<ImageCacheStore>(
            ImageCacheStore::Config{ImageCacheStore::kName, dir->path(), 7 * 24 * 3600, 20, 10}, &network);
    }

    // Loads one address through the store and waits for the answer.
    bool load(const QString &address)
    {
        // done is set by the callback; ok is true only when it received non-null bytes.
        bool done = false, ok = false;
        store->get(QUrl(address), this, [&](const QByteArray *bytes) {
            done = true;
            ok = bytes != nullptr;
        });
        // A load that has not answered within five seconds counts as failed.
        if (!QTest::qWaitFor([&] { return done; }, 5000))
            return false;
        return ok;
    }

    // A round image through the store, or a plain one.
    std::unique_ptr<QWidget> makeImage(bool round, const QString &address)
    {
        // The round element goes through the store with a 30 passed in; the plain one uses its own
        // memory cache and the network manager, never the store.
        if (round)
            return std::make_unique<CircularCachedNetworkImage>(address, 30, store.get());
        return std::make_unique<CustomCachedNetworkImage>(address, std::nullopt, false, &network);
    }
    // The state of either element: 0 loading, 1 failed, 2 loaded.
    static int imageState(QWidget *image)
    {
        if (auto *circle = qobject_cast<CircularCachedNetworkImage *>(image))
            return int(circle->state());
        // Anything that is not the round element is cast to the plain one unchecked, so only
        // widgets from makeImage may be passed.
        return int(static_cast<CustomCachedNetworkImage *>(image)->state());
    }

    QStringList keys()
    {
        QStringList result;
        // Keeps the order entries() returns; keepsTwentyLeastRecentlyUsedOut relies on it being
        // most recently used first.
        for (const auto &entry : store->entries())
            result << entry.key;
        return result;
    }

private slots:
    void initTestCase()
    {
        // Each request is counted under its name before the PNG goes back.
        server.route("/img/<arg>", [this](const QString &name) {
            ++hits[name];
            return QHttpServerResponse("image/png", png());
        });
        server.route("/missing", [this] {
            ++hits[QStringLiteral("missing")];
            // Counted under "missing" so failedRoundImageShowsTheGlyph can tell the server was
            // reached.
            return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
        });
        server.route("/moved/<arg>", [](const QString &name) {
            // A 302 to /img/<name>, which the unreachable-pictures test uses to show redirects are
            // followed.
            QHttpServerResponse moved("text/plain", "moved", QHttpServerResponder::StatusCode::Found);
            moved.addHeader("Location", "/img/" + name.toUtf8());
            return moved;
        });
        // Returns no response: the responder and its socket are kept, leaving the request pending
        // until a test writes to it.
        server.route("/hold/<arg>", [this](const QString &name, const QHttpServerRequest &, QHttpServerResponder &&responder) {
            ++hits[name];
            heldSockets.emplace_back(responder.socket());
            held.push_back(std::make_shared<QHttpServerResponder>(std::move(responder)));
        });
        // listen returns 0 when it fails, which the next check catches.
        port = server.listen(QHostAddress::LocalHost);
        QVERIFY(port != 0);
    }

    void init()
    {
        hits.clear();
        held.clear();
        heldSockets.clear();
        clock = std::make_unique<tk::ManualClock>();
        scoped = std::make_unique<tk::ScopedClock>(*clock);
        dir = std::make_unique<QTemporaryDir>();
        store = makeStore();
        // Remembered failures and the plain element's memory cache outlive one element, so both
        // are emptied or a test would see the previous one's pictures.
        failed_pictures::forget();
        CustomCachedNetworkImage::clearMemoryCache();
    }
    void cleanup()
    {
        // Every still-pending request gets a 404 so its download ends before the store goes;
        // exchange leaves held empty.
        for (auto &responder : std::exchange(held, {}))
            responder->write(QHttpServerResponder::StatusCode::NotFound);
        store.reset();
        scoped.reset();
        clock.reset();
    }

    void keepsTwentyLeastRecentlyUsedOut()
    {
        // Twenty pictures used one second apart fill the store exactly.
        for (int i = 0; i < 20; ++i) {
            QVERIFY(load(url(QStringLiteral("/img/%1").arg(i))));
            clock->advance(tk::milliseconds(1000));
        }
        // A hit count of 1 shows this came from the store, and it now counts as the newest use.
        QVERIFY(load(url("/img/0"))); // used again: now the most recent
        QCOMPARE(hits.value("0"), 1);
        clock->advance(tk::milliseconds(1000));
        // A twenty-first entry needs room: /img/1, now the least recently used, is evicted,
        // leaving /img/20 first and /img/0 second.
        QVERIFY(load(url("/img/20")));
        const QStringList stored = keys();
        QCOMPARE(stored.size(), 20);
        QCOMPARE(stored.first(), url("/img/20"));
        QCOMPARE(stored.at(1), url("/img/0"));
        QVERIFY(!stored.contains(url("/img/1")));
        // One file per entry: the evicted picture's file is removed too.
        QCOMPARE(QDir(store->filesPath()).entryList(QDir::Files).size(), 20);

        // The index survives a restart under the store's name.
        QVERIFY(QFile::exists(dir->filePath("quorvinCacheKey.json")));
        // A new store on the same directory reads the saved index; /img/5 then still loads without
        // a request.
        store = makeStore();
        QCOMPARE(keys(), stored);
        QVERIFY(load(url("/img/5")));
        QCOMPARE(hits.value("5"), 1);
    }

    void dropsEntriesUnusedForSevenDays()
    {
        QVERIFY(load(url("/img/a")));
        // Exactly seven days after the last use the entry is kept: the limit is inclusive.
        clock->advance(tk::milliseconds(qint64(7) * 24 * 3600 * 1000));
        QCOMPARE(keys().size(), 1); // exactly 7 days: still kept
        // This load comes from the store (hit count stays 1) and renews the entry's time of use.
        QVERIFY(load(url("/img/a")));
        QCOMPARE(hits.value("a"), 1);
        // Seven days and one second after that use, the entry and its file are gone, and the next
        // load fetches again.
        clock->advance(tk::milliseconds(qint64(7) * 24 * 3600 * 1000 + 1000));
        QVERIFY(keys().isEmpty());
        QVERIFY(QDir(store->filesPath()).entryList(QDir::Files).isEmpty());
        QVERIFY(load(url("/img/a")));
        QCOMPARE(hits.value("a"), 2);
    }

    void concurrentLoadsShareOneDownload()
    {
        int delivered = 0;
        // All five are asked for before any answer, so one request (hit count 1) proves they were
        // joined.
        for (int i = 0; i < 5; ++i)
            store->get(QUrl(url("/img/same")), this, [&](const QByteArray *bytes) { delivered += bytes != nullptr; });
        QTRY_COMPARE(delivered, 5);
        QCOMPARE(hits.value("same"), 1);
        QCOMPARE(keys().size(), 1);
    }

    void atMostTenDownloadsAtOnce()
    {
        int delivered = 0;
        // Held requests never finish on their own, so the store keeps its slots busy.
        for (int i = 0; i < 15; ++i)
            store->get(QUrl(url(QStringLiteral("/hold/%1").arg(i))), this, [&](const QByteArray *) { ++delivered; });
        // The network layer itself runs six connections per host; the store hands it ten.
        QCOMPARE(store->activeDownloads(), 10);
        QCOMPARE(store->downloadsStarted(), 10);
        QTRY_VERIFY(!held.empty());
        const QByteArray body = png();
        // Each round answers whatever reached the server; finished downloads free slots and the
        // store starts queued ones, never going past ten. The loop stops if nothing new arrives
        // within three seconds.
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
        // Three kinds of failing address; only the 404 reaches the test server.
        QTest::newRow("not found") << QStringLiteral("/missing");
        QTest::newRow("not http") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("empty") << QString();
    }
    void failedRoundImageShowsTheGlyph()
    {
        QFETCH(QString, address);
        // Paths starting with a slash go to the test server; other addresses are used as they are.
        const QString target = address.startsWith('/') ? url(address) : address;
        CircularCachedNetworkImage image(target, 30, store.get());
        // A 30 passed in gives a 60 by 60 widget, even before the load ends.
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
        // The image is parented to the shell's current widget; while loading it shows a shimmer.
        auto *image = new CircularCachedNetworkImage(url("/img/face"), 30, store.get(), shell->currentWidget());
        QVERIFY(image->findChild<CustomShimmer *>()); // while loading
        QTRY_COMPARE(image->state(), CircularCachedNetworkImage::State::Loaded);
        QVERIFY(!image->findChild<IconGlyph *>());
        const QImage shown = image->grab().toImage();
        // The centre shows the red picture while the corner pixel is fully transparent.
        QCOMPARE(shown.pixelColor(30, 30), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(1, 1).alpha(), 0); // clipped to the circle
        CircularCachedNetworkImage again(url("/img/face"), 30, store.get());
        // A second element of the same address is loaded in its constructor, without a request
        // (hit count stays 1).
        QCOMPARE(again.state(), CircularCachedNetworkImage::State::Loaded); // from the store at once
        QCOMPARE(hits.value("face"), 1);
    }

    void plainImageSpinsWithoutLength()
    {
        CustomCachedNetworkImage::clearMemoryCache();
        // The held request keeps the element loading for the checks below.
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
        // A non-http address fails in the constructor, without waiting.
        QCOMPARE(failed.state(), CustomCachedNetworkImage::State::Failed);
    }

    // A picture is read as it arrives and cut off once it declares or brings more than the limit;
    // the store keeps only whole pictures within it. An address that failed by the server's
    // answer (also a body the server cut short) is not asked for again in the run, by either
    // element.
    void picturesBeyondTheLimitAreRefused_data()
    {
        QTest::addColumn<bool>("round");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("declared");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("cutAfter"); // the server closes after this many bytes (-1: never)
        QTest::addColumn<bool>("loads");
        // Rows put the length exactly at the limit, one byte over, far over, with a 404, or cut
        // short, each for both elements.
        const qint64 limit = PictureDownload::kMaxBytes;
        const qint64 huge = qint64(300) * 1024 * 1024;
        const qint64 mb = 1024 * 1024;
        for (const bool round : {false, true}) {
            const char *element = round ? "round" : "plain";
            QTest::addRow("%s, at the limit", element) << round << limit << true << 200 << -1ll << true;
            QTest::addRow("%s, at the limit, streamed", element) << round << limit << false << 200 << -1ll << true;
            QTest::addRow("%s, a byte over", element) << round << limit + 1 << true << 200 << -1ll << false;
            QTest::addRow("%s, a byte over, streamed", element) << round << limit + 1 << false << 200 << -1ll << false;
            QTest::addRow("%s, 300 MB", element) << round << huge << true << 200 << -1ll << false;
            QTest::addRow("%s, 300 MB streamed", element) << round << huge << false << 200 << -1ll << false;
            QTest::addRow("%s, 300 MB not found", element) << round << huge << false << 404 << -1ll << false;
            QTest::addRow("%s, 20 MB cut short at 10", element) << round << 20 * mb << true << 200 << 10 * mb << false;
            QTest::addRow("%s, cut short a byte before its end", element)
                << round << 2 * mb << true << 200 << 2 * mb - 1 << false;
        }
    }
    void picturesBeyondTheLimitAreRefused()
    {
        QFETCH(bool, round);
        QFETCH(qint64, length);
        QFETCH(bool, declared);
        QFETCH(int, status);
        QFETCH(qint64, cutAfter);
        QFETCH(bool, loads);
        StreamingPictureServer pictures;
        QVERIFY(pictures.listen());
        const QString path = QStringLiteral("/picture");
        // The streaming server sends a body of the given length, declaring it or not, with the
        // given status, closing after cutAfter bytes when that is not -1.
        pictures.serve(path, {length, declared, png(), status, cutAfter});
        const QString address = pictures.url(path);
        const auto make = [&](bool roundOne) { return makeImage(roundOne, address); };

        auto image = make(round);
        // Up to the limit may stream before a verdict, so the wait is long.
        QTRY_VERIFY_WITH_TIMEOUT(imageState(image.get()) != 0, 20000);
        QCOMPARE(imageState(image.get()), loads ? 2 : 1);
        QCOMPARE(pictures.hits(path), 1);
        // Cut off at the headers when the length is declared, else soon after the limit.
        if (!loads && cutAfter < 0)
            QVERIFY2(pictures.sent(path) < (declared || status != 200 ? 8 : PictureDownload::kMaxBytes / 1024 / 1024 + 8)
                                               * 1024 * 1024,
                     qPrintable(QStringLiteral("%1 bytes sent").arg(pictures.sent(path))));
        if (round && !loads)
            QVERIFY(image->findChild<IconGlyph *>());
        const QList<ImageCacheStore::Entry> stored = store->entries();
        // Only the round element stores, and only a picture that loaded; any stored file has
        // exactly the served length.
        QCOMPARE(stored.size(), round && loads ? 1 : 0);
        for (const QFileInfo &file : QDir(store->filesPath()).entryInfoList(QDir::Files))
            QCOMPARE(file.size(), length);
        image.reset();

        // Again: a picture that loaded comes from the element's own cache, a failed one from nowhere.
        for (const bool roundOne : loads ? QList<bool>{round} : QList<bool>{round, !round}) {
            auto again = make(roundOne);
            QTRY_VERIFY(imageState(again.get()) != 0);
            QCOMPARE(imageState(again.get()), loads ? 2 : 1);
        }
        QCOMPARE(pictures.hits(path), 1);
    }

    // A picture that found no server is tried again by the next element (the network may be
    // back), and a redirected one loads.
    void unreachablePicturesAreTriedAgain()
    {
        // Binding and then closing the probe leaves a local port that refuses connections.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const QString closed = QStringLiteral("http://127.0.0.1:%1/picture").arg(probe.serverPort());
        probe.close();
        // Each round starts one more store download: a refused connection is not remembered as a
        // failure.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            CustomCachedNetworkImage plain(closed, std::nullopt, false, &network);
            QCOMPARE(plain.state(), CustomCachedNetworkImage::State::Loading);
            QTRY_COMPARE(plain.state(), CustomCachedNetworkImage::State::Failed);
            CircularCachedNetworkImage circle(closed, 30, store.get());
            QTRY_COMPARE(circle.state(), CircularCachedNetworkImage::State::Failed);
            QCOMPARE(store->downloadsStarted(), attempt);
        }

        // /moved/ answers with a redirect to /img/, which both elements follow to a loaded
        // picture.
        CustomCachedNetworkImage plain(url("/moved/plain"), std::nullopt, false, &network);
        QTRY_COMPARE(plain.state(), CustomCachedNetworkImage::State::Loaded);
        CircularCachedNetworkImage circle(url("/moved/circle"), 30, store.get());
        QTRY_COMPARE(circle.state(), CircularCachedNetworkImage::State::Loaded);
    }

    // A picture beyond the limit that an earlier version stored is dropped, never read back.
    void storeDropsPicturesBeyondTheLimit()
    {
        QVERIFY(load(url("/img/old")));
        const QString file = QDir(store->filesPath()).filePath(store->entries().first().file);
        const auto grow = [&] {
            QFile stored(file);
            // Grows the stored file to one byte past the limit.
            return stored.open(QIODevice::ReadWrite) && stored.resize(PictureDownload::kMaxBytes + 1);
        };
        // Closed first, so the oversized file is met when the reopened store reads its index.
        store.reset();
        QVERIFY(grow());
        store = makeStore();
        QVERIFY(keys().isEmpty());
        QVERIFY(!QFile::exists(file));
        // The dropped entry has to be fetched again, taking the hit count to 2.
        QVERIFY(load(url("/img/old")));
        QCOMPARE(hits.value("old"), 2);
        // Also when it grows while the store is open.
        QVERIFY(grow());
        // The grown file is refetched (3 hits) and rewritten at the PNG's own size.
        QVERIFY(load(url("/img/old")));
        QCOMPARE(hits.value("old"), 3);
        QCOMPARE(QFileInfo(file).size(), png().size());
    }

    // Images of one address that load at the same time wait on one download, whichever element
    // each is: a picture is received once, and a body far beyond the limit is read once, up to it.
    void imagesOfOneAddressShareTheDownload_data()
    {
        QTest::addColumn<bool>("firstRound");
        QTest::addColumn<bool>("secondRound");
        QTest::addColumn<qint64>("length"); // 0: a picture
        const qint64 huge = qint64(300) * 1024 * 1024;
        QTest::newRow("two plain ones") << false << false << qint64(0);
        QTest::newRow("plain, then round") << false << true << qint64(0);
        QTest::newRow("round, then plain") << true << false << qint64(0);
        QTest::newRow("two plain ones, 300 MB streamed") << false << false << huge;
        QTest::newRow("round and plain, 300 MB streamed") << true << false << huge;
    }
    void imagesOfOneAddressShareTheDownload()
    {
        QFETCH(bool, firstRound);
        QFETCH(bool, secondRound);
        QFETCH(qint64, length);
        StreamingPictureServer pictures;
        QVERIFY(pictures.listen());
        const QString path = QStringLiteral("/shared");
        const QByteArray picture = png(QSize(40, 20));
        // Length 0 serves the real picture with its length declared; otherwise an undeclared 300
        // MB body is streamed, which both elements must refuse.
        pictures.serve(path, {length ? length : picture.size(), length == 0, picture});
        const QString address = pictures.url(path);
        auto first = makeImage(firstRound, address);
        auto second = makeImage(secondRound, address);
        // The second element is made before the first finishes, so both wait on one request (hit
        // count 1).
        QTRY_VERIFY_WITH_TIMEOUT(imageState(first.get()) != 0 && imageState(second.get()) != 0, 20000);
        QCOMPARE(imageState(first.get()), length ? 1 : 2);
        QCOMPARE(imageState(second.get()), length ? 1 : 2);
        QCOMPARE(pictures.hits(path), 1);
        if (length)
            QVERIFY2(pictures.sent(path) < PictureDownload::kMaxBytes + 8 * 1024 * 1024,
                     qPrintable(QStringLiteral("%1 bytes sent").arg(pictures.sent(path))));
    }

    // The download goes on while an image of its address still waits on it, and is aborted once
    // the last one goes.
    void downloadEndsWithItsLastImage()
    {
        auto first = std::make_unique<CustomCachedNetworkImage>(url("/hold/kept"), std::nullopt, false, &network);
        auto second = std::make_unique<CustomCachedNetworkImage>(url("/hold/kept"), std::nullopt, false, &network);
        // Both plain elements wait on the one held request.
        QTRY_COMPARE(hits.value("kept"), 1);
        first.reset();
        QTest::qWait(50);
        QCOMPARE(hits.value("kept"), 1);
        // After the first element is deleted, the held connection must still be open.
        QVERIFY(heldSockets.front() && heldSockets.front()->state() == QAbstractSocket::ConnectedState);
        std::exchange(held, {}).front()->write(png(), "image/png");
        // The answer written to the shared request reaches the remaining element.
        QTRY_COMPARE(second->state(), CustomCachedNetworkImage::State::Loaded);

        auto one = std::make_unique<CustomCachedNetworkImage>(url("/hold/gone"), std::nullopt, false, &network);
        auto other = std::make_unique<CustomCachedNetworkImage>(url("/hold/gone"), std::nullopt, false, &network);
        QTRY_COMPARE(hits.value("gone"), 1);
        const QPointer<QTcpSocket> connection = heldSockets.back();
        one.reset();
        other.reset();
        // Deleting both elements aborts the download, so the held connection closes or its socket
        // is already deleted.
        QTRY_VERIFY(!connection || connection->state() != QAbstractSocket::ConnectedState);
        // Dropped without an answer, since the connection is gone.
        held.clear(); // nobody to answer any more
        QCOMPARE(hits.value("gone"), 1);
    }

    // An image deleted while it loads reports nothing: a listener that owns it (and is being
    // destroyed itself) must not hear from it.
    void deletedWhileLoadingReportsNothing()
    {
        CustomCachedNetworkImage::clearMemoryCache();
        // Made after the memory cache is emptied, so it waits on the held request.
        auto *image = new CustomCachedNetworkImage(url("/hold/gone"), std::nullopt, false, &network);
        QTRY_COMPARE(int(held.size()), 1);
        int reports = 0;
        connect(image, &CustomCachedNetworkImage::stateChanged, this, [&reports] { ++reports; });
        delete image;
        // Lets any queued signal from the deleted element arrive before counting.
        QCoreApplication::processEvents();
        QCOMPARE(reports, 0);
    }
};

QTEST_MAIN(TestNetworkImages)
#include "tst_network_images.moc"

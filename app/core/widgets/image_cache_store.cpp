/*
 * Keeps downloaded pictures on disk under hashed file names, with a JSON index of key, file and
 * last use. `get` answers a hit from disk; a miss queues the address, and `startNext` runs up to
 * maxConcurrent shared downloads. `finished` stores the bytes, drops stale and surplus entries,
 * saves the index, and `deliver` answers every waiter of that key. Callers of one address share
 * one queue slot and one download.
 */
#include "core/widgets/image_cache_store.h"

#include "core/services/http/network_access.h"
#include "core/services/http/network_access_manager.h"
#include "core/widgets/picture_download.h"

#include <tk/clock.h>

#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcImageCache, "qrv.image_cache")

ImageCacheStore::ImageCacheStore(Config config, QNetworkAccessManager *network, QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_network(network)
{
    QDir().mkpath(filesPath());
    loadIndex();
}

ImageCacheStore::~ImageCacheStore()
{
    // Downloads that other images still wait on go on without the store; the others are aborted.
    for (const std::shared_ptr<PictureDownload> &download : std::as_const(m_downloads))
        download->disconnect(this);
}

// One store per process, made on first call with the application as parent. The QPointer lets a
// later call build a new one if that store has been deleted.
ImageCacheStore &ImageCacheStore::quorvinCache()
{
    static QPointer<ImageCacheStore> store;
    if (!store) {
        Config config;
        config.name = kName;
        config.directory = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        store = new ImageCacheStore(config, networkAccessManager(), QCoreApplication::instance());
    }
    return *store;
}

QString ImageCacheStore::indexPath() const
{
    return QDir(m_config.directory).filePath(m_config.name + QStringLiteral(".json"));
}

QString ImageCacheStore::filesPath() const
{
    return QDir(m_config.directory).filePath(m_config.name);
}

// The hex SHA-1 of the key's UTF-8 gives 40 characters. One address always maps to one file, so
// loadIndex can check an entry's name by working it out again.
QString ImageCacheStore::fileNameFor(const QString &key) const
{
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// Parsing with exceptions off turns malformed JSON into a discarded value, which fails the object
// check. A missing or unreadable index leaves the cache empty, and each malformed or foreign entry
// is skipped on its own.
void ImageCacheStore::loadIndex()
{
    m_entries.clear();
    QFile file(indexPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    const nlohmann::json index = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!index.is_object() || !index.contains("entries") || !index["entries"].is_array()) {
        qCWarning(lcImageCache) << "unreadable index, starting empty:" << indexPath();
        return;
    }
    QDir files(filesPath());
    for (const auto &item : index["entries"]) {
        if (!item.is_object() || !item.contains("key") || !item["key"].is_string() || !item.contains("file")
            || !item["file"].is_string() || !item.contains("lastUsed") || !item["lastUsed"].is_number_integer())
            continue;
        Entry entry{QString::fromStdString(item["key"].get<std::string>()),
                    QString::fromStdString(item["file"].get<std::string>()),
                    QDateTime::fromMSecsSinceEpoch(item["lastUsed"].get<qint64>(), Qt::UTC)};
        // Only our own file names: nothing outside the files' folder is ever touched.
        if (entry.file != fileNameFor(entry.key) || !files.exists(entry.file))
            continue;
        // A picture beyond the limit (kept by an older version) is never read back.
        if (QFileInfo(files.filePath(entry.file)).size() > PictureDownload::kMaxBytes) {
            files.remove(entry.file);
            continue;
        }
        m_entries.push_back(std::move(entry));
    }
}

// QSaveFile only replaces the index on commit, so a failed write leaves the previous index in
// place.
void ImageCacheStore::saveIndex() const
{
    nlohmann::json list = nlohmann::json::array();
    for (const Entry &entry : m_entries)
        list.push_back({{"key", entry.key.toStdString()},
                        {"file", entry.file.toStdString()},
                        {"lastUsed", entry.lastUsed.toMSecsSinceEpoch()}});
    const nlohmann::json index = {{"name", m_config.name.toStdString()}, {"entries", list}};
    QSaveFile file(indexPath());
    const std::string text = index.dump(1);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size())
        || !file.commit())
        qCWarning(lcImageCache) << "cannot write the index" << indexPath();
}

// An entry is stale once more than stalePeriodSeconds have passed since its last use. Its file is
// deleted first, then the entry.
void ImageCacheStore::dropStale()
{
    const QDateTime now = tk::Clock::current().now();
    QDir files(filesPath());
    const auto stale = [&](const Entry &entry) { return entry.lastUsed.secsTo(now) > m_config.stalePeriodSeconds; };
    for (const Entry &entry : m_entries)
        if (stale(entry))
            files.remove(entry.file);
    std::erase_if(m_entries, stale);
}

// Sorting newest first puts the least recently used at the back; stable_sort keeps the order of
// equal times. With maxEntries 3 and five entries, the two oldest files are deleted.
void ImageCacheStore::evict()
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry &a, const Entry &b) { return a.lastUsed > b.lastUsed; });
    QDir files(filesPath());
    while (int(m_entries.size()) > m_config.maxEntries) {
        files.remove(m_entries.back().file);
        m_entries.pop_back();
    }
}

// Prunes before copying, so the list holds neither stale nor surplus entries; both steps may
// delete files.
QList<ImageCacheStore::Entry> ImageCacheStore::entries()
{
    dropStale();
    evict();
    return QList<Entry>(m_entries.begin(), m_entries.end());
}

// A hit calls done before get returns. A refused address is answered with null on a later
// event-loop turn through context. A miss is answered from finished.
void ImageCacheStore::get(const QUrl &url, QObject *context, Done done)
{
    if (!context || !done)
        return;
    // A picture that failed earlier in the run is not asked for again.
    if (!isWebAddress(url) || !m_network || failed_pictures::contains(url)) {
        QTimer::singleShot(0, context, [done = std::move(done)] { done(nullptr); });
        return;
    }
    const QString key = url.toString(QUrl::FullyEncoded);
    // Comparing the count before and after pruning tells whether the index changed and must be
    // saved even on a miss.
    const qsizetype before = qsizetype(m_entries.size());
    dropStale();
    const bool dropped = qsizetype(m_entries.size()) != before;
    const auto hit = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.key == key; });
    if (hit != m_entries.end()) {
        QFile file(QDir(filesPath()).filePath(hit->file));
        if (file.size() <= PictureDownload::kMaxBytes && file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            // Reading refreshes the last use, so evict keeps this entry. The index is saved
            // because that time changed.
            hit->lastUsed = tk::Clock::current().now();
            evict();
            saveIndex();
            done(&bytes);
            return;
        }
        file.remove();
        m_entries.erase(hit); // the file went away (or grew beyond the limit): download again
    }
    if (dropped)
        saveIndex();
    // Only the first waiter of a key queues a download; later ones join its list and are answered
    // by the same deliver.
    auto &waiters = m_waiting[key];
    waiters.push_back({context, std::move(done)});
    if (waiters.size() == 1) {
        m_queue.push_back(key);
        startNext();
    }
}

void ImageCacheStore::startNext()
{
    // m_active counts running downloads. finished lowers it and calls startNext again, so the
    // queue drains as slots free up.
    while (m_active < m_config.maxConcurrent && !m_queue.empty() && m_network) {
        const QString key = m_queue.front();
        m_queue.pop_front();
        const std::shared_ptr<PictureDownload> download = PictureDownload::shared(*m_network, QUrl(key));
        m_downloads.insert(key, download);
        ++m_active;
        ++m_started;
        // The key is captured so finished can find both the download and its waiters.
        connect(download.get(), &PictureDownload::finished, this, [this, key] { finished(key); });
    }
}

void ImageCacheStore::finished(const QString &key)
{
    // Taking the download out of m_downloads makes a repeated finished signal for the key stop at
    // the null check.
    const std::shared_ptr<PictureDownload> download = m_downloads.take(key);
    if (!download)
        return;
    download->disconnect(this);
    --m_active;
    const PictureDownload::Outcome outcome = download->outcome();
    // Any other outcome, or a loaded but empty body, counts as a failure.
    const QByteArray bytes = outcome == PictureDownload::Outcome::Loaded ? download->bytes() : QByteArray();
    if (bytes.isEmpty()) {
        qCInfo(lcImageCache) << "download failed:" << int(outcome);
        // Only a whole picture within the limit is stored; one the server refused (or cut short)
        // is not asked for again in this run.
        if (download->answeredByServer())
            failed_pictures::remember(QUrl(key));
        deliver(key, nullptr);
    } else {
        const QString name = fileNameFor(key);
        QSaveFile file(QDir(filesPath()).filePath(name));
        // The bytes are delivered even when storing fails. The index only changes after a
        // committed write.
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) {
            // Removing any earlier entry of this key first keeps one entry per key.
            std::erase_if(m_entries, [&](const Entry &e) { return e.key == key; });
            m_entries.push_back({key, name, tk::Clock::current().now()});
            dropStale();
            evict();
            saveIndex();
        } else {
            qCWarning(lcImageCache) << "cannot store a downloaded image";
        }
        deliver(key, &bytes);
    }
    startNext();
}

void ImageCacheStore::deliver(const QString &key, const QByteArray *bytes)
{
    // The waiters are taken out before any callback runs, so a callback that calls get for the
    // same key starts a fresh list. Waiters with a null context or no done are skipped.
    const std::vector<Waiter> waiters = m_waiting.take(key);
    for (const Waiter &waiter : waiters)
        if (waiter.context && waiter.done)
            waiter.done(bytes);
}

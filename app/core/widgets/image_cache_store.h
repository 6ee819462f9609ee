#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class PictureDownload;
class QNetworkAccessManager;

// A key-addressed store of downloaded image files on disk with a JSON index named after the store
// ("<name>.json" beside the folder "<name>/"). Entries not used for `stalePeriod` are dropped;
// beyond `maxEntries` the least recently used go. At most `maxConcurrent` downloads run at once,
// and one address is downloaded once however many ask for it at the same time (also with the
// plain network images: both take PictureDownload::shared). Only http and
// https addresses are loaded, and only a whole picture within PictureDownload::kMaxBytes is
// stored; an address whose picture failed earlier in the run is not asked for again.
class ImageCacheStore : public QObject {
    Q_OBJECT
public:
    struct Config {
        QString name;
        QString directory; // the folder that holds the index and the files' folder
        qint64 stalePeriodSeconds = 7 * 24 * 3600;
        int maxEntries = 20;
        int maxConcurrent = 10;
    };
    struct Entry {
        QString key;
        QString file; // relative to the files' folder
        QDateTime lastUsed;
    };
    // Called with the image's bytes, or with null when it cannot be had.
    using Done = std::function<void(const QByteArray *bytes)>;

    ImageCacheStore(Config config, QNetworkAccessManager *network, QObject *parent = nullptr);
    ~ImageCacheStore() override;

    // The round images' store "quorvinCacheKey" under the application's cache folder.
    static ImageCacheStore &quorvinCache();
    static inline const QString kName = QStringLiteral("quorvinCacheKey");

    // Delivers the picture at `url`: from the store at once when it holds it, else after its
    // download. `done` is called only while `context` lives.
    void get(const QUrl &url, QObject *context, Done done);

    // The entries, most recently used first (after dropping stale ones).
    QList<Entry> entries();
    QString indexPath() const;
    QString filesPath() const;
    int activeDownloads() const { return m_active; }
    int downloadsStarted() const { return m_started; }

private:
    struct Waiter {
        QPointer<QObject> context;
        Done done;
    };
    void loadIndex();
    void saveIndex() const;
    void dropStale();
    void evict();
    void startNext();
    void finished(const QString &key);
    void deliver(const QString &key, const QByteArray *bytes);
    QString fileNameFor(const QString &key) const;

    Config m_config;
    QPointer<QNetworkAccessManager> m_network;
    std::vector<Entry> m_entries;
    QHash<QString, std::vector<Waiter>> m_waiting; // by key, while its download waits or runs
    std::deque<QString> m_queue;
    QHash<QString, std::shared_ptr<PictureDownload>> m_downloads; // by key, while they run
    int m_active = 0;
    int m_started = 0;
};

/*
 * Downloads one picture per address at a time and records addresses that failed. shared() looks
 * the address, without its fragment, up in a process-wide table of running downloads and reuses
 * one on the same network manager, or starts and registers a new one. Each download reads the
 * reply into chunks as it arrives and stops it on a non-200 answer or when the declared or
 * received size passes kMaxBytes. done() settles the outcome and joins the chunks into the body.
 * refuse and done both unshare the download so a later shared() starts afresh, let the reply go
 * and emit finished last. failed_pictures keeps a process-wide set of addresses in the same key
 * form.
 */
#include "core/widgets/picture_download.h"

#include <QHash>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>

Q_LOGGING_CATEGORY(lcPictureDownload, "qrv.picture_download")

namespace {

// Function-local static, so one set serves the whole process from its first use.
QSet<QString> &failedAddresses()
{
    static QSet<QString> addresses;
    return addresses;
}

// The shared downloads that run now, by address.
QHash<QString, PictureDownload *> &runningDownloads()
{
    static QHash<QString, PictureDownload *> downloads;
    return downloads;
}

QString addressKey(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

} // namespace

std::shared_ptr<PictureDownload> PictureDownload::shared(QNetworkAccessManager &network, const QUrl &url)
{
    const QString key = addressKey(url);
    // A download running on another network manager is not reused. The new one replaces it in the
    // table, and the old one's unshare leaves that entry alone because it checks the pointer.
    if (PictureDownload *running = runningDownloads().value(key); running && running->m_network == &network)
        return running->shared_from_this();
    std::shared_ptr<PictureDownload> download(new PictureDownload(network, url));
    download->m_sharedKey = key;
    runningDownloads().insert(key, download.get());
    return download;
}

PictureDownload::PictureDownload(QNetworkAccessManager &network, const QUrl &url, QObject *parent)
    : QObject(parent), m_network(&network)
{
    QNetworkRequest request(url);
    // Qt follows redirects, except from https to http. The transfer times out after 30 s without
    // data.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    m_reply = network.get(request);
    // Caps how much the reply itself buffers before readAvailable drains it.
    m_reply->setReadBufferSize(kReadBuffer);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant declared = m_reply->header(QNetworkRequest::ContentLengthHeader);
        // A redirect's own Content-Length says nothing about the picture, so it is checked only on
        // the final answer.
        if (!redirecting() && declared.isValid() && declared.toLongLong() > kMaxBytes)
            refuse(Outcome::TooLarge);
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &PictureDownload::readAvailable);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &PictureDownload::progress);
    connect(m_reply, &QNetworkReply::finished, this, &PictureDownload::done);
}

PictureDownload::~PictureDownload()
{
    // Unshared first so shared() can no longer hand out an object that is being destroyed.
    unshare();
    if (m_reply) {
        // Disconnected before the abort, so the finished signal that the abort raises does not
        // reach done().
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void PictureDownload::unshare()
{
    if (m_sharedKey.isEmpty())
        return;
    // Erases only when the entry is still this download, not a newer one registered under the same
    // key.
    if (const auto it = runningDownloads().constFind(m_sharedKey); it != runningDownloads().cend() && *it == this)
        runningDownloads().erase(it);
    m_sharedKey.clear();
}

QByteArray PictureDownload::takeChunks()
{
    // A body that came in one chunk is moved out without a copy.
    if (m_chunks.size() == 1) {
        QByteArray bytes = std::move(m_chunks.front());
        m_chunks.clear();
        return bytes;
    }
    QByteArray bytes;
    bytes.reserve(m_received);
    for (QByteArray &chunk : m_chunks) {
        bytes += chunk;
        chunk = QByteArray();
    }
    m_chunks.clear();
    return bytes;
}

void PictureDownload::readAvailable()
{
    if (!m_reply || m_outcome != Outcome::Running)
        return;
    if (redirecting()) {
        m_reply->skip(m_reply->bytesAvailable()); // the redirect's own body, while Qt follows it
        return;
    }
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200) {
        refuse(Outcome::Refused); // its body is of no use
        return;
    }
    while (m_reply->bytesAvailable() > 0) {
        const qint64 available = m_reply->bytesAvailable();
        // Checked before reading: with 20 MiB received and 5 MiB waiting, 25 MiB passes the 24 MiB
        // limit, and the download is refused without reading the 5 MiB.
        if (m_received + available > kMaxBytes) {
            refuse(Outcome::TooLarge);
            return;
        }
        QByteArray chunk = m_reply->read(available);
        // An empty read ends the loop even if bytesAvailable still reports data.
        if (chunk.isEmpty())
            break;
        m_received += chunk.size();
        m_chunks.push_back(std::move(chunk));
    }
}

bool PictureDownload::redirecting() const
{
    // A 3xx counts only when it names a target, because only then does Qt go on to follow it.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 300 && status < 400 && m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid();
}

void PictureDownload::refuse(Outcome outcome)
{
    m_outcome = outcome;
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    unshare();
    qCInfo(lcPictureDownload) << (outcome == Outcome::TooLarge ? "picture too large, not loaded:" : "picture refused:")
                              << m_reply->url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    // m_reply is cleared first, so readAvailable and done ignore anything that arrives later.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    emit finished(); // its last step: a holder may let it go here
}

void PictureDownload::done()
{
    if (!m_reply || m_outcome != Outcome::Running)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The success path needs both no error and status 200.
    if (m_reply->error() == QNetworkReply::NoError && status.toInt() == 200) {
        readAvailable(); // what came with the end
        if (m_outcome != Outcome::Running)
            return; // refused there
        m_outcome = Outcome::Loaded;
        m_body = takeChunks();
    } else if (status.isValid() && status.toInt() != 200) {
        // Any other status is the server's own refusal, whatever the network error was.
        m_outcome = Outcome::Refused;
        m_chunks.clear();
    } else if (status.isValid() && m_reply->error() == QNetworkReply::RemoteHostClosedError) {
        // The server answered and closed the connection before the body it began was whole.
        m_outcome = Outcome::CutShort;
        const QVariant declared = m_reply->header(QNetworkRequest::ContentLengthHeader);
        qCInfo(lcPictureDownload) << "picture cut short, not loaded:" << m_received << "of"
                                  << (declared.isValid() ? declared.toLongLong() : -1) << "bytes,"
                                  << m_reply->url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
        m_chunks.clear();
    } else {
        m_outcome = Outcome::Unreachable; // no status: nothing answered (or a time-out)
        m_chunks.clear();
    }
    unshare();
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    // Not aborted here: the reply has already finished.
    reply->deleteLater();
    emit finished(); // its last step: a holder may let it go here
}

namespace failed_pictures {

bool contains(const QUrl &url)
{
    // Uses the same key form as shared(), so a fragment makes no difference here either.
    return failedAddresses().contains(addressKey(url));
}

void remember(const QUrl &url)
{
    failedAddresses().insert(addressKey(url));
}

void forget()
{
    failedAddresses().clear();
}

} // namespace failed_pictures

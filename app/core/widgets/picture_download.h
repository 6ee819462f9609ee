#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

// One picture's download, for both network image elements. The body is read as it arrives, and
// the download is cut off as soon as it declares or brings more than kMaxBytes: a picture that
// large is refused (a failed load) before it can fill memory or the disk. Qt's own buffer holds
// at most kReadBuffer of it at any time.
//
// The elements take their downloads from shared(): every element that shows an address while its
// download runs waits on that one download (the event card and the event screen's banner, say),
// so one picture is received, and held, once. The download is aborted when the last of them lets
// it go before it ends.
class PictureDownload : public QObject, public std::enable_shared_from_this<PictureDownload> {
    Q_OBJECT
public:
    // Well above any real picture (see the README): a 48-megapixel photo from a phone camera is
    // 8 to 15 MB as a JPEG.
    static constexpr qint64 kMaxBytes = 24 * 1024 * 1024;
    static constexpr qint64 kReadBuffer = 256 * 1024;

    enum class Outcome {
        Running,
        Loaded, // status 200 and a whole body within the limit
        TooLarge, // declared or brought more than kMaxBytes
        CutShort, // status 200, and the server closed the connection before the body was whole
        Refused, // the server answered with another status
        Unreachable // no answer: connection refused or closed before the status, time-out, TLS failure
    };

    // The running download of `url` on `network`, or a new one. Its holders share it; the last
    // one to let it go before it ends aborts it.
    static std::shared_ptr<PictureDownload> shared(QNetworkAccessManager &network, const QUrl &url);

    PictureDownload(QNetworkAccessManager &network, const QUrl &url, QObject *parent = nullptr);
    // Aborts a running download without telling anyone.
    ~PictureDownload() override;

    Outcome outcome() const { return m_outcome; }
    // Whether the outcome is the server's own answer (anything but Running and Unreachable): such
    // an address is not asked for again in this run (failed_pictures).
    bool answeredByServer() const { return m_outcome != Outcome::Running && m_outcome != Outcome::Unreachable; }
    // The body, once Loaded (empty before and otherwise).
    const QByteArray &bytes() const { return m_body; }
    qint64 bytesReceived() const { return m_received; }

signals:
    void progress(qint64 received, qint64 total);
    // Once, when the outcome is known.
    void finished();

private:
    void readAvailable();
    // While the answer is a redirect that Qt goes on to follow.
    bool redirecting() const;
    void refuse(Outcome outcome);
    void done();
    // No longer found by shared().
    void unshare();
    // The chunks joined into one body, and let go.
    QByteArray takeChunks();

    QPointer<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_reply;
    Outcome m_outcome = Outcome::Running;
    std::vector<QByteArray> m_chunks;
    QByteArray m_body;
    qint64 m_received = 0;
    QString m_sharedKey; // the address under which shared() finds it while it runs
};

// The addresses whose picture could not be had in this run, by the server's own answer (too
// large, cut short, another status than 200, not a picture): no image element asks for them again
// until the console starts anew. A picture that found no server (no network, a time-out) is not
// kept, so it loads once the network is back.
namespace failed_pictures {
bool contains(const QUrl &url);
void remember(const QUrl &url);
// Forgets them all (tests).
void forget();
} // namespace failed_pictures

#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

// One picture's download, for both network image elements. The body is read as it arrives, and
// the download is cut off as soon as it declares or brings more than kMaxBytes: a picture that
// large is refused (a failed load) before it can fill memory or the disk. Qt's own buffer holds
// at most kReadBuffer of it at any time.
class PictureDownload : public QObject {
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

    PictureDownload(QNetworkAccessManager &network, const QUrl &url, QObject *parent = nullptr);
    // Aborts a running download without telling anyone.
    ~PictureDownload() override;

    Outcome outcome() const { return m_outcome; }
    // The body, once Loaded (empty before and otherwise); taken out, so it is held once.
    QByteArray takeBytes();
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

    QPointer<QNetworkReply> m_reply;
    Outcome m_outcome = Outcome::Running;
    std::vector<QByteArray> m_chunks;
    qint64 m_received = 0;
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

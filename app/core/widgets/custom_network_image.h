#pragma once

#include <tk/clock.h>

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class PictureDownload;
class QNetworkAccessManager;

// A picture from the network through the plain in-memory image cache: centred at its own size,
// scaled down (never up) to the space given. While it loads, with `showProgress`, a ring of
// progressSize × progressSize (25 when absent) shows the downloaded fraction, or spins when the
// length is unknown; on failure (also a picture beyond PictureDownload::kMaxBytes, or one that
// failed earlier in the run, which is not asked for again) the red warning glyph at 25. Images of
// one address that load at the same time wait on one download (PictureDownload::shared).
class CustomCachedNetworkImage : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Failed, Loaded };

    CustomCachedNetworkImage(const QString &imageUrl, std::optional<double> progressSize = std::nullopt,
                             bool showProgress = false, QWidget *parent = nullptr);
    // The same with another network manager (tests).
    CustomCachedNetworkImage(const QString &imageUrl, std::optional<double> progressSize, bool showProgress,
                             QNetworkAccessManager *network, QWidget *parent = nullptr);
    ~CustomCachedNetworkImage() override;

    State state() const { return m_state; }
    QImage image() const { return m_image; }
    // The downloaded fraction, or none while the length is unknown (the ring spins).
    std::optional<double> progress() const { return m_progress; }
    double progressSize() const { return m_progressSize; }
    // Where the picture is drawn in a widget of `area`.
    static QRectF imageRect(QSizeF image, QSizeF area);
    static void clearMemoryCache();

    QSize sizeHint() const override;

signals:
    void stateChanged(CustomCachedNetworkImage::State state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void start(QNetworkAccessManager *network);
    void finish(QImage image);

    QString m_url;
    double m_progressSize;
    bool m_showProgress;
    State m_state = State::Loading;
    QImage m_image;
    std::optional<double> m_progress;
    std::shared_ptr<PictureDownload> m_download;
    tk::Timer m_spinTimer;
    QDateTime m_spinStart;
};

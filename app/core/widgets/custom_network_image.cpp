#include "core/widgets/custom_network_image.h"

#include "core/services/http/network_access.h"
#include "core/services/http/network_access_manager.h"
#include "core/widgets/picture_download.h"
#include "utils/color_constant.h"
#include "widget/icon_glyph.h"

#include <tk/shell/animation.h>

#include <QCache>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {
// Decoded pictures by address, sized by their bytes (in KiB), up to 64 MiB.
QCache<QString, QImage> &memoryCache()
{
    static QCache<QString, QImage> cache(64 * 1024);
    return cache;
}

} // namespace

CustomCachedNetworkImage::CustomCachedNetworkImage(const QString &imageUrl, std::optional<double> progressSize,
                                                   bool showProgress, QWidget *parent)
    : CustomCachedNetworkImage(imageUrl, progressSize, showProgress, networkAccessManager(), parent)
{
}

CustomCachedNetworkImage::CustomCachedNetworkImage(const QString &imageUrl, std::optional<double> progressSize,
                                                   bool showProgress, QNetworkAccessManager *network, QWidget *parent)
    : QWidget(parent), m_url(imageUrl), m_progressSize(progressSize.value_or(25)), m_showProgress(showProgress)
{
    setAttribute(Qt::WA_TranslucentBackground);
    start(network);
}

CustomCachedNetworkImage::~CustomCachedNetworkImage()
{
    // A picture that goes away while it loads tells nobody: it stops listening before the download
    // ends, since its `finished` would call back into this half-destroyed widget and on to
    // listeners that are being destroyed with it (a card that owns its loader, say). The download
    // goes on for the other images of the address, if any; without them it is aborted.
    if (m_download) {
        m_download->disconnect(this);
        m_download.reset();
    }
}

void CustomCachedNetworkImage::clearMemoryCache()
{
    memoryCache().clear();
}

void CustomCachedNetworkImage::start(QNetworkAccessManager *network)
{
    const QUrl url(m_url);
    if (QImage *hit = memoryCache().object(m_url)) {
        m_state = State::Loaded;
        m_image = *hit;
        return;
    }
    // A picture that failed earlier in the run is not asked for again.
    if (!isWebAddress(url) || !network || failed_pictures::contains(url)) {
        m_state = State::Failed;
        return;
    }
    m_download = PictureDownload::shared(*network, url);
    connect(m_download.get(), &PictureDownload::progress, this, [this](qint64 received, qint64 total) {
        // A fraction only when the length is known and not smaller than what arrived.
        m_progress = total > 0 && total >= received ? std::optional<double>(double(received) / double(total))
                                                    : std::nullopt;
        update();
    });
    connect(m_download.get(), &PictureDownload::finished, this, [this, url] {
        const std::shared_ptr<PictureDownload> download = std::exchange(m_download, {});
        download->disconnect(this);
        QImage image;
        // Another image of the address may have decoded the same body already.
        if (const QImage *decoded = memoryCache().object(m_url))
            image = *decoded;
        else if (download->outcome() == PictureDownload::Outcome::Loaded)
            image.loadFromData(download->bytes());
        if (image.isNull() && download->answeredByServer())
            failed_pictures::remember(url);
        finish(std::move(image));
    });
    if (m_showProgress) {
        m_spinStart = tk::Clock::current().now();
        m_spinTimer.startPeriodic(tk::Animation::kFrameInterval, [this] {
            if (!m_progress)
                update();
        });
    }
}

void CustomCachedNetworkImage::finish(QImage image)
{
    m_spinTimer.stop();
    if (image.isNull()) {
        m_state = State::Failed;
    } else {
        m_state = State::Loaded;
        m_image = image;
        memoryCache().insert(m_url, new QImage(std::move(image)), qMax(1, int(m_image.sizeInBytes() / 1024)));
    }
    updateGeometry();
    update();
    emit stateChanged(m_state);
}

QSize CustomCachedNetworkImage::sizeHint() const
{
    if (m_state == State::Loaded)
        return m_image.deviceIndependentSize().toSize();
    const int side = int(std::ceil(m_state == State::Failed ? 25 : m_progressSize));
    return {side, side};
}

QRectF CustomCachedNetworkImage::imageRect(QSizeF image, QSizeF area)
{
    QSizeF shown = image;
    if (shown.width() > area.width() || shown.height() > area.height())
        shown = image.scaled(area, Qt::KeepAspectRatio);
    return {(area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2, shown.width(), shown.height()};
}

void CustomCachedNetworkImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    switch (m_state) {
    case State::Loaded:
        painter.drawImage(imageRect(m_image.deviceIndependentSize(), size()), m_image);
        return;
    case State::Failed:
        IconGlyph::paint(painter, rect(), IconGlyph::kWarning, 25, IconGlyph::errorRed());
        return;
    case State::Loading:
        break;
    }
    if (!m_showProgress)
        return;
    const double stroke = 2;
    const double side = m_progressSize - stroke;
    const QRectF ring((width() - side) / 2, (height() - side) / 2, side, side);
    painter.setPen(QPen(ColorConstant::darkGreenQuorvin(), stroke));
    painter.drawEllipse(ring);
    painter.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::FlatCap));
    if (m_progress) {
        painter.drawArc(ring, 90 * 16, -int(*m_progress * 360 * 16));
    } else {
        const double t = std::fmod(double(m_spinStart.msecsTo(tk::Clock::current().now())), 1333.0) / 1333.0;
        painter.drawArc(ring, int((90 - t * 360) * 16), -90 * 16);
    }
}

#include "core/widgets/custom_shimmer.h"

#include <tk/shell/animation.h>

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

CustomShimmer::CustomShimmer(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_child) {
        layout->addWidget(m_child);
        // The child (with everything inside it) only lends its shape: it is drawn here, through
        // the gradient.
        watchShape(m_child);
    }
}

CustomShimmer::~CustomShimmer() = default;

QSize CustomShimmer::sizeHint() const
{
    return m_child ? m_child->sizeHint() : QSize();
}

double CustomShimmer::sweepAt(qint64 timeMs)
{
    return double(((timeMs % kPeriodMs) + kPeriodMs) % kPeriodMs) / kPeriodMs;
}

void CustomShimmer::watchShape(QWidget *widget)
{
    widget->installEventFilter(this);
    for (QWidget *inner : widget->findChildren<QWidget *>())
        inner->installEventFilter(this);
}

bool CustomShimmer::eventFilter(QObject *watched, QEvent *event)
{
    const bool inner = m_child && watched != m_child && m_child->isAncestorOf(qobject_cast<QWidget *>(watched));
    if (watched == m_child || inner) {
        switch (event->type()) {
        case QEvent::Paint:
            if (!m_rendering)
                return true;
            break;
        case QEvent::Resize:
            m_mask = {};
            break;
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
            // Where the widgets inside sit, and which show, is part of the shape.
            if (inner)
                m_mask = {};
            break;
        case QEvent::ChildAdded:
            if (auto *added = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
                watchShape(added);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QImage CustomShimmer::mask()
{
    if (!m_child || m_child->size().isEmpty())
        return {};
    const qreal dpr = devicePixelRatioF();
    if (m_mask.isNull() || m_mask.devicePixelRatio() != dpr) {
        m_mask = QImage(m_child->size() * dpr, QImage::Format_ARGB32_Premultiplied);
        m_mask.setDevicePixelRatio(dpr);
        m_mask.fill(Qt::transparent);
        m_rendering = true;
        m_child->render(&m_mask, QPoint(), QRegion(), QWidget::DrawChildren);
        m_rendering = false;
    }
    return m_mask;
}

namespace {

constexpr double kOpacity = 0.2;
// The alpha of the child's opaque pixels at the placeholder's opacity.
constexpr int kFullAlpha = 51;
// The gradient's stops: the highlight rises from base to white between the first two and falls
// back between the last two; everything outside them is the base colour.
constexpr double kRise = 0.35;
constexpr double kPeak = 0.5;
constexpr double kFall = 0.65;

// `rgb` (opaque) at alpha `a`, premultiplied.
inline QRgb premultipliedAt(QRgb rgb, uint a)
{
    return qPremultiply((rgb & RGB_MASK) | (a << 24));
}

// The gradient's colours from the base (0) to white (255), opaque, and at the full alpha.
struct Shades {
    std::array<QRgb, 256> opaque;
    std::array<QRgb, 256> full;
};

const Shades &shades()
{
    static const Shades table = [] {
        Shades t;
        const QRgb base = CustomShimmer::baseColor().rgb();
        const auto mix = [](int from, int k) { return from + ((255 - from) * k + 127) / 255; };
        for (int k = 0; k < 256; ++k) {
            t.opaque[size_t(k)] = qRgb(mix(qRed(base), k), mix(qGreen(base), k), mix(qBlue(base), k));
            t.full[size_t(k)] = premultipliedAt(t.opaque[size_t(k)], kFullAlpha);
        }
        return t;
    }();
    return table;
}

} // namespace

// The placeholder's picture for one shape: its alpha at the placeholder's opacity, the shape in
// the base colour at that opacity, and the frame last drawn from them, with what each row of it
// holds.
struct CustomShimmer::Layers {
    struct Row {
        int shapeFrom = 0; // where the shape has pixels
        int shapeTo = 0;
        int bandFrom = 0; // the pixels the highlight last covered
        int bandTo = 0;
    };

    explicit Layers(const QImage &shape);
    // Draws the frame for `timeMs` unless it is the one drawn last.
    const QImage &frameAt(qint64 timeMs);

    QImage shape;
    QImage alpha;
    QImage base;
    QImage frame;
    std::vector<Row> rows;
    std::optional<qint64> drawnAt;
};

CustomShimmer::Layers::Layers(const QImage &mask) : shape(mask)
{
    alpha = QImage(shape.size(), QImage::Format_Alpha8);
    base = QImage(shape.size(), QImage::Format_ARGB32_Premultiplied);
    base.setDevicePixelRatio(shape.devicePixelRatio());
    rows.assign(size_t(shape.height()), Row{});
    std::array<QRgb, 256> tinted;
    for (uint a = 0; a < 256; ++a)
        tinted[a] = premultipliedAt(shades().opaque[0], a);
    for (int y = 0; y < shape.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(shape.constScanLine(y));
        uchar *a = alpha.scanLine(y);
        auto *out = reinterpret_cast<QRgb *>(base.scanLine(y));
        Row &row = rows[size_t(y)];
        row.shapeFrom = shape.width();
        for (int x = 0; x < shape.width(); ++x) {
            a[x] = uchar((qAlpha(in[x]) * kFullAlpha + 127) / 255);
            out[x] = tinted[a[x]];
            if (a[x]) {
                row.shapeFrom = std::min(row.shapeFrom, x);
                row.shapeTo = x + 1;
            }
        }
    }
    frame = base.copy();
}

// The shape filled with the gradient and drawn at 20 %: the frame holds the shape in the base
// colour, and only the pixels under the moving highlight (and those it has just left) are worked
// out again.
const QImage &CustomShimmer::Layers::frameAt(qint64 timeMs)
{
    if (drawnAt == timeMs)
        return frame;
    drawnAt = timeMs;
    const double dpr = shape.devicePixelRatio();
    const double width = shape.width() / dpr;
    const double height = shape.height() / dpr;
    // The gradient spans the shape diagonally from its top-left corner and slides across it:
    // at a point (x, y) it stands at ((x - offset) w + y h) / (w² + h²).
    const double offset = (2 * sweepAt(timeMs) - 1) * width;
    const double span = width * width + height * height;
    const Shades &colours = shades();
    // Along a row the gradient's position grows by `step` a pixel; the highlight's strength rises
    // and falls linearly with it, from 0 to 255.
    const float step = float(width / (dpr * span));
    const float ramp = float(255.0 / (kPeak - kRise));
    for (int py = 0; py < frame.height(); ++py) {
        Row &row = rows[size_t(py)];
        auto *out = reinterpret_cast<QRgb *>(frame.scanLine(py));
        if (row.bandTo > row.bandFrom)
            std::memcpy(out + row.bandFrom, reinterpret_cast<const QRgb *>(base.constScanLine(py)) + row.bandFrom,
                        size_t(row.bandTo - row.bandFrom) * sizeof(QRgb));
        const double y = (py + 0.5) / dpr;
        // The pixels of this row between the first and the last stop of the highlight.
        const double from = offset + (kRise * span - y * height) / width;
        const double to = offset + (kFall * span - y * height) / width;
        row.bandFrom = std::max(row.shapeFrom, int(std::floor(from * dpr - 0.5)));
        row.bandTo = std::min(row.shapeTo, int(std::ceil(to * dpr + 0.5)));
        const uchar *a = alpha.constScanLine(py);
        float at = float(((row.bandFrom + 0.5) / dpr - offset) * width / span + y * height / span);
        for (int px = row.bandFrom; px < row.bandTo; ++px, at += step) {
            if (!a[px])
                continue;
            const float rise = (at < float(kPeak) ? at - float(kRise) : float(kFall) - at) * ramp;
            const size_t k = rise <= 0 ? 0 : rise >= 255 ? 255 : size_t(rise + 0.5f);
            out[px] = a[px] == kFullAlpha ? colours.full[k] : premultipliedAt(colours.opaque[k], a[px]);
        }
    }
    return frame;
}

void CustomShimmer::prepareLayers()
{
    const QImage shape = mask();
    if (shape.isNull()) {
        m_layers.reset();
        return;
    }
    if (m_layers && shape.cacheKey() == m_layersMask)
        return;
    m_layersMask = shape.cacheKey();
    // Placeholders whose shapes are alike, pixel for pixel, share their layers.
    using Key = std::tuple<size_t, int, int, qreal>;
    static std::map<Key, std::vector<std::weak_ptr<Layers>>> shared;
    const Key key{qHashBits(shape.constBits(), size_t(shape.sizeInBytes())), shape.width(), shape.height(),
                  shape.devicePixelRatio()};
    std::vector<std::weak_ptr<Layers>> &alike = shared[key];
    alike.erase(std::remove_if(alike.begin(), alike.end(), [](const auto &layers) { return layers.expired(); }),
                alike.end());
    for (const std::weak_ptr<Layers> &candidate : alike) {
        std::shared_ptr<Layers> layers = candidate.lock();
        if (layers->shape == shape) {
            m_layers = std::move(layers);
            return;
        }
    }
    m_layers = std::make_shared<Layers>(shape);
    alike.push_back(m_layers);
    for (auto it = shared.begin(); it != shared.end();)
        it = it->second.empty() ? shared.erase(it) : std::next(it);
}

void CustomShimmer::paintEvent(QPaintEvent *)
{
    prepareLayers();
    if (!m_layers)
        return;
    QPainter painter(this);
    painter.drawImage(m_child->pos(), m_layers->frameAt(tk::Clock::current().now().toMSecsSinceEpoch()));
}

void CustomShimmer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.startPeriodic(tk::Animation::kFrameInterval, [this] { update(); });
}

void CustomShimmer::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

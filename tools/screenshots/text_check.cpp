#include "text_check.h"

#include "localization/app_localization.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QTextItem>
#include <QWidget>

namespace screenshots {

namespace {

// A pixel holds ink when its glyph covers at least an eighth of it: the faint fringe of
// antialiasing at a glyph's edge is no part of the letter.
constexpr int kInkAlpha = 32;
// A run wider than this is not drawn again to find its ink: its line box stands for it.
constexpr qint64 kLargestScratch = 1 << 24;

// The box of the pixels in `image` with ink, in its own coordinates.
QRect inkedPixels(const QImage &image)
{
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) < kInkAlpha)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Keeps the text runs a painter draws, in device coordinates; draws nothing.
class RecordingEngine final : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(AllFeatures) {}

    QList<DrawnText> runs;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    Type type() const override { return User; }

    void drawTextItem(const QPointF &origin, const QTextItem &item) override
    {
        const QTransform transform = painter()->deviceTransform();
        const QRectF logical(origin.x(), origin.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        DrawnText run{item.text(), transform.mapRect(logical), transform.map(origin).y(), inkOf(origin, item, transform),
                      std::nullopt};
        if (painter()->hasClipping())
            run.clip = transform.mapRect(painter()->clipBoundingRect());
        runs.append(run);
    }

    // Draws the run once more, alone, into a picture with room around its line box on every
    // side, with the painter's pen, opacity and hints and at the same fraction of a pixel, and
    // answers where its pixels went, in device coordinates.
    QRectF inkOf(const QPointF &origin, const QTextItem &item, const QTransform &transform) const
    {
        const double height = item.ascent() + item.descent();
        const QRectF room(origin.x() - height, origin.y() - item.ascent() - height, item.width() + 2 * height, 3 * height);
        const QRect pixels = transform.mapRect(room).toAlignedRect();
        if (pixels.isEmpty())
            return {};
        if (qint64(pixels.width()) * pixels.height() > kLargestScratch)
            return transform.mapRect(QRectF(origin.x(), origin.y() - item.ascent(), item.width(), height));
        QImage scratch(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        scratch.fill(Qt::transparent);
        QPainter p(&scratch);
        p.setRenderHints(painter()->renderHints());
        p.setTransform(transform * QTransform::fromTranslate(-pixels.x(), -pixels.y()));
        p.setPen(painter()->pen());
        p.setOpacity(painter()->opacity());
        p.drawTextItem(origin, item);
        p.end();
        const QRect inked = inkedPixels(scratch);
        return inked.isNull() ? QRectF() : QRectF(inked.translated(pixels.topLeft()));
    }

    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawEllipse(const QRect &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}
};

// A paint device with the metrics of the widget painted into it (so that fonts resolve as they
// do on screen) and room for whatever it draws.
class RecordingDevice final : public QPaintDevice {
public:
    explicit RecordingDevice(const QWidget *like) : m_like(like) {}

    QPaintEngine *paintEngine() const override { return &m_engine; }
    QList<DrawnText> takeRuns() { return std::exchange(m_engine.runs, {}); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return kRoom;
        case PdmWidthMM:
        case PdmHeightMM:
            return kRoom * 254 / (10 * qMax(1, m_like->physicalDpiX()));
        case PdmDpiX:
            return m_like->logicalDpiX();
        case PdmDpiY:
            return m_like->logicalDpiY();
        case PdmPhysicalDpiX:
            return m_like->physicalDpiX();
        case PdmPhysicalDpiY:
            return m_like->physicalDpiY();
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    static constexpr int kRoom = 1 << 14;
    const QWidget *m_like;
    mutable RecordingEngine m_engine;
};

constexpr double kUnbounded = 1e6;

bool isViewport(const QWidget *widget)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget());
    return area && area->viewport() == widget;
}

// The part of `widget` that is not cut away by an ancestor up to `root`, in its own coordinates.
// The viewport of a scrolling view ends the walk: content it cuts is scrolled away.
QRectF visibleBox(const QWidget *widget, const QWidget *root)
{
    QRectF box = widget->rect();
    for (const QWidget *ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (isViewport(ancestor))
            break;
        box &= QRectF(widget->mapFrom(ancestor, QPoint(0, 0)), QSizeF(ancestor->size()));
        if (ancestor == root)
            break;
    }
    return box;
}

QString nameOf(const QWidget *widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char('#') + widget->objectName();
    return name;
}

// The widget and its nearest named ancestor, which is usually the screen or the element that
// places it.
QString pathOf(const QWidget *widget, const QWidget *root)
{
    QString path = nameOf(widget);
    for (const QWidget *ancestor = widget->parentWidget(); ancestor && ancestor != root;
         ancestor = ancestor->parentWidget()) {
        if (!ancestor->objectName().isEmpty() && !ancestor->objectName().startsWith(QLatin1String("qt_"))) {
            path = nameOf(ancestor) + QStringLiteral(" > ") + path;
            break;
        }
    }
    return path;
}

// Glyphs of the icon font (private use code points) are pictures, not texts.
bool isIconGlyph(const QString &text)
{
    for (const QChar c : text)
        if (!c.isSpace() && c.category() != QChar::Other_PrivateUse && !c.isSurrogate())
            return false;
    return true;
}

bool hasKeyShape(const QString &text)
{
    // Segments of lower-case words and digits joined by hyphens, at least two of them, joined by
    // dots; the first begins with a letter.
    static const QRegularExpression shape(
        QStringLiteral("^[a-z][a-z0-9]*(-[a-z0-9]+)*(\\.[a-zA-Z0-9]+(-[a-z0-9]+)*)+ ?$"));
    return shape.match(text).hasMatch();
}

} // namespace

QList<DrawnText> drawnTexts(QWidget *widget)
{
    RecordingDevice device(widget);
    widget->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    return device.takeRuns();
}

QList<TextFinding> checkTexts(QWidget *root, const QSet<QString> &keys, double tolerance)
{
    QList<TextFinding> findings;
    QList<QWidget *> widgets{root};
    widgets += root->findChildren<QWidget *>();
    for (QWidget *widget : std::as_const(widgets)) {
        if (!widget->isVisible() || widget->size().isEmpty())
            continue;
        const QRectF box = visibleBox(widget, root);
        QRectF room = box.adjusted(-tolerance, -tolerance, tolerance, tolerance);
        if (isViewport(widget)) {
            // A view that paints its own rows (a list view's viewport): rows cut at its top and
            // bottom are scrolled away; only their width is held to the box.
            room.setTop(-kUnbounded);
            room.setBottom(kUnbounded);
        }
        // The runs of one widget that do not fit make one finding.
        QStringList overflowing;
        QRectF overflowRect;
        for (const DrawnText &run : drawnTexts(widget)) {
            const QString text = run.text.trimmed();
            if (text.isEmpty() || isIconGlyph(text))
                continue;
            if (keys.contains(run.text) || keys.contains(text))
                findings.append({TextFinding::Kind::Key, run.text, pathOf(widget, root), run.box, box});
            else if (hasKeyShape(text))
                findings.append({TextFinding::Kind::KeyShape, run.text, pathOf(widget, root), run.box, box});
            if (text.contains(QChar(0x2026)))
                findings.append({TextFinding::Kind::Elided, run.text, pathOf(widget, root), run.box, box});
            if (run.ink.isEmpty())
                continue; // nothing of it shows
            const QRectF allowed = run.clip ? room & run.clip->adjusted(-tolerance, -tolerance, tolerance, tolerance) : room;
            if (!allowed.contains(run.ink)) {
                overflowing << text;
                overflowRect |= run.ink;
            }
        }
        if (!overflowing.isEmpty())
            findings.append({TextFinding::Kind::Overflow, overflowing.join(QLatin1Char(' ')), pathOf(widget, root),
                             overflowRect, box});
    }
    return findings;
}

QString describe(const TextFinding &finding)
{
    const auto rect = [](const QRectF &r) {
        return QStringLiteral("%1,%2 %3×%4")
                .arg(r.x(), 0, 'f', 1)
                .arg(r.y(), 0, 'f', 1)
                .arg(r.width(), 0, 'f', 1)
                .arg(r.height(), 0, 'f', 1);
    };
    switch (finding.kind) {
    case TextFinding::Kind::Overflow:
        return QStringLiteral("overflow: \"%1\" in %2 (drawn %3, box %4)")
                .arg(finding.text, finding.widget, rect(finding.drawn), rect(finding.box));
    case TextFinding::Kind::Key:
        return QStringLiteral("key shown: \"%1\" in %2").arg(finding.text, finding.widget);
    case TextFinding::Kind::KeyShape:
        return QStringLiteral("looks like a key: \"%1\" in %2").arg(finding.text, finding.widget);
    case TextFinding::Kind::Elided:
        return QStringLiteral("elided: \"%1\" in %2").arg(finding.text, finding.widget);
    }
    return {};
}

QSet<QString> translationKeys()
{
    QSet<QString> keys;
    for (const auto &[name, table] : AppLocalization().keys())
        for (auto it = table.keyBegin(); it != table.keyEnd(); ++it)
            keys.insert(*it);
    return keys;
}

} // namespace screenshots

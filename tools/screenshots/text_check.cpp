#include "text_check.h"

#include "localization/app_localization.h"

#include <QAbstractScrollArea>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QTextItem>
#include <QWidget>

namespace screenshots {

namespace {

struct Run {
    QString text;
    // The run's advance by its font's ascent and descent, and the band that its letters' bodies
    // take (from three quarters of the ascent above the baseline to a quarter of the descent
    // below it). Fallback fonts (Arabic, Chinese, Japanese) have larger ascents than the line they
    // sit in, so only the band is held to the box's top and bottom.
    QRectF rect;
    QRectF body;
};

// Keeps the text runs a painter draws, in device coordinates; draws nothing.
class RecordingEngine final : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(AllFeatures) {}

    QList<Run> runs;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    Type type() const override { return User; }

    void drawTextItem(const QPointF &origin, const QTextItem &item) override
    {
        const QTransform &transform = painter()->deviceTransform();
        const QRectF logical(origin.x(), origin.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        const QRectF body(origin.x(), origin.y() - 0.75 * item.ascent(), item.width(),
                          0.75 * item.ascent() + 0.25 * item.descent());
        runs.append({item.text(), transform.mapRect(logical), transform.mapRect(body)});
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
    QList<Run> takeRuns() { return std::exchange(m_engine.runs, {}); }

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

QList<TextFinding> checkTexts(QWidget *root, const QSet<QString> &keys, double tolerance)
{
    QList<TextFinding> findings;
    QList<QWidget *> widgets{root};
    widgets += root->findChildren<QWidget *>();
    for (QWidget *widget : std::as_const(widgets)) {
        if (!widget->isVisible() || widget->size().isEmpty())
            continue;
        RecordingDevice device(widget);
        widget->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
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
        for (const Run &run : device.takeRuns()) {
            const QString text = run.text.trimmed();
            if (text.isEmpty() || isIconGlyph(text))
                continue;
            if (keys.contains(run.text) || keys.contains(text))
                findings.append({TextFinding::Kind::Key, run.text, pathOf(widget, root), run.rect, box});
            else if (hasKeyShape(text))
                findings.append({TextFinding::Kind::KeyShape, run.text, pathOf(widget, root), run.rect, box});
            if (text.contains(QChar(0x2026)))
                findings.append({TextFinding::Kind::Elided, run.text, pathOf(widget, root), run.rect, box});
            if (!room.contains(run.body)) {
                overflowing << text;
                overflowRect |= run.rect;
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

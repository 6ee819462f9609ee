#include "painted_text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSet>
#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextOption>
#include <QWidget>

#include <dlfcn.h>

namespace e2e {

namespace {

QHash<const QPaintDevice *, QList<PaintedText>> &store()
{
    static QHash<const QPaintDevice *, QList<PaintedText>> texts;
    return texts;
}

// What was drawn into pictures (images and pixmaps), by the picture's cache key: a widget that
// composes its face into a picture once and copies the picture at each paint shows the texts
// drawn into it. Painting into a picture detaches it, so a key names one content.
QHash<qint64, QList<PaintedText>> &pictureStore()
{
    static QHash<qint64, QList<PaintedText>> texts;
    return texts;
}
// Pictures are many and short-lived; past this many with texts, the oldest contents are dropped.
constexpr qsizetype kPicturesKept = 4096;

// The cache key of the picture `device` is, or 0 when it is none.
qint64 pictureKey(const QPaintDevice *device)
{
    switch (device->devType()) {
    case QInternal::Image:
        return static_cast<const QImage *>(device)->cacheKey();
    case QInternal::Pixmap:
        return static_cast<const QPixmap *>(device)->cacheKey();
    default:
        return 0;
    }
}

// The list the texts drawn on `device` go to (null: a device nobody reads).
QList<PaintedText> *textsDrawnOn(const QPaintDevice *device)
{
    if (!device)
        return nullptr;
    if (device->devType() == QInternal::Widget)
        return &store()[device];
    const qint64 key = pictureKey(device);
    if (key == 0)
        return nullptr;
    QHash<qint64, QList<PaintedText>> &pictures = pictureStore();
    if (!pictures.contains(key) && pictures.size() >= kPicturesKept)
        pictures.clear();
    return &pictures[key];
}

// Qt's own definition of a function that this library defines in its place.
template <typename Fn>
Fn qtDefinition(const char *mangledName)
{
    void *symbol = dlvsym(RTLD_NEXT, mangledName, "Qt_6");
    if (!symbol)
        symbol = dlsym(RTLD_NEXT, mangledName);
    if (!symbol)
        qFatal("e2e driver: Qt's %s is not found", mangledName);
    return reinterpret_cast<Fn>(symbol);
}

// Qt's text functions call one another; only the outermost call is the widget's own text.
thread_local int g_depth = 0;

struct Nesting {
    Nesting() { ++g_depth; }
    ~Nesting() { --g_depth; }
    bool outermost() const { return g_depth == 1; }
};

void record(const QPainter *painter, const QString &text, const QRectF &box)
{
    if (text.isEmpty())
        return;
    if (QList<PaintedText> *texts = textsDrawnOn(painter->device()))
        texts->append({text, painter->worldTransform().mapRect(box)});
}

// The texts drawn into the picture `key` (device-independent size `size`, `dpr` device pixels a
// unit) whose part `source` (in device pixels; empty: all of it) is copied into `target` (a width
// or height below 0: the part's own size) of the painter's device.
void carry(const QPainter *painter, qint64 key, QSizeF size, qreal dpr, QRectF source, QRectF target)
{
    const auto found = pictureStore().constFind(key);
    if (found == pictureStore().constEnd() || found->isEmpty())
        return;
    const QRectF part = source.isEmpty() ? QRectF(QPointF(0, 0), size)
                                         : QRectF(source.topLeft() / dpr, source.size() / dpr);
    if (target.width() < 0)
        target.setWidth(part.width());
    if (target.height() < 0)
        target.setHeight(part.height());
    if (part.isEmpty() || target.isEmpty())
        return;
    const double sx = target.width() / part.width();
    const double sy = target.height() / part.height();
    const QList<PaintedText> drawn = *found; // the destination may be a picture of the same store
    QList<PaintedText> *texts = textsDrawnOn(painter->device());
    if (!texts)
        return;
    for (const PaintedText &piece : drawn) {
        if (!piece.rect.intersects(part))
            continue;
        const QRectF moved(target.x() + (piece.rect.x() - part.x()) * sx, target.y() + (piece.rect.y() - part.y()) * sy,
                           piece.rect.width() * sx, piece.rect.height() * sy);
        texts->append({piece.text, painter->worldTransform().mapRect(moved)});
    }
}

class PaintFollower : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            store().remove(static_cast<QWidget *>(watched));
        return false;
    }
};

} // namespace

void followPaints()
{
    static PaintFollower *follower = nullptr;
    if (follower || !QCoreApplication::instance())
        return;
    follower = new PaintFollower(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(follower);
}

QList<PaintedText> paintedTexts(const QWidget *widget)
{
    return store().value(widget);
}

void forgetDeletedWidgets()
{
    QSet<const QPaintDevice *> live;
    for (const QWidget *w : QApplication::allWidgets())
        live.insert(w);
    store().removeIf([&](const auto &entry) { return !live.contains(entry.key()); });
}

} // namespace e2e

// ---- QPainter's text functions, recorded, then drawn by Qt ----------------------------------

void QPainter::drawText(const QPointF &p, const QString &s)
{
    using Fn = void (*)(QPainter *, const QPointF &, const QString &);
    static const Fn qt = e2e::qtDefinition<Fn>("_ZN8QPainter8drawTextERK7QPointFRK7QString");
    const e2e::Nesting nesting;
    qt(this, p, s);
    if (nesting.outermost()) {
        const QFontMetricsF metrics(font());
        e2e::record(this, s, QRectF(p.x(), p.y() - metrics.ascent(), metrics.horizontalAdvance(s), metrics.height()));
    }
}

void QPainter::drawText(const QRectF &r, int flags, const QString &text, QRectF *br)
{
    using Fn = void (*)(QPainter *, const QRectF &, int, const QString &, QRectF *);
    static const Fn qt = e2e::qtDefinition<Fn>("_ZN8QPainter8drawTextERK6QRectFiRK7QStringPS0_");
    const e2e::Nesting nesting;
    QRectF bounds;
    qt(this, r, flags, text, &bounds);
    if (br)
        *br = bounds;
    if (nesting.outermost())
        e2e::record(this, text, bounds);
}

void QPainter::drawText(const QRect &r, int flags, const QString &text, QRect *br)
{
    using Fn = void (*)(QPainter *, const QRect &, int, const QString &, QRect *);
    static const Fn qt = e2e::qtDefinition<Fn>("_ZN8QPainter8drawTextERK5QRectiRK7QStringPS0_");
    const e2e::Nesting nesting;
    QRect bounds;
    qt(this, r, flags, text, &bounds);
    if (br)
        *br = bounds;
    if (nesting.outermost())
        e2e::record(this, text, QRectF(bounds));
}

void QPainter::drawText(const QRectF &r, const QString &text, const QTextOption &o)
{
    using Fn = void (*)(QPainter *, const QRectF &, const QString &, const QTextOption &);
    static const Fn qt = e2e::qtDefinition<Fn>("_ZN8QPainter8drawTextERK6QRectFRK7QStringRK11QTextOption");
    const e2e::Nesting nesting;
    qt(this, r, text, o);
    if (nesting.outermost())
        e2e::record(this, text, boundingRect(r, text, o));
}

// ---- QPainter's picture copies: the texts drawn into the picture go along ----------------------

void QPainter::drawImage(const QRectF &targetRect, const QImage &image, const QRectF &sourceRect,
                         Qt::ImageConversionFlags flags)
{
    using Fn = void (*)(QPainter *, const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags);
    static const Fn qt =
        e2e::qtDefinition<Fn>("_ZN8QPainter9drawImageERK6QRectFRK6QImageS2_6QFlagsIN2Qt19ImageConversionFlagEE");
    const e2e::Nesting nesting;
    qt(this, targetRect, image, sourceRect, flags);
    if (nesting.outermost())
        e2e::carry(this, image.cacheKey(), image.deviceIndependentSize(), image.devicePixelRatio(), sourceRect, targetRect);
}

void QPainter::drawImage(const QPointF &p, const QImage &image)
{
    using Fn = void (*)(QPainter *, const QPointF &, const QImage &);
    static const Fn qt = e2e::qtDefinition<Fn>("_ZN8QPainter9drawImageERK7QPointFRK6QImage");
    const e2e::Nesting nesting;
    qt(this, p, image);
    if (nesting.outermost())
        e2e::carry(this, image.cacheKey(), image.deviceIndependentSize(), image.devicePixelRatio(), {},
                   QRectF(p, QSizeF(-1, -1)));
}

void QPainter::drawPixmap(const QRectF &targetRect, const QPixmap &pixmap, const QRectF &sourceRect)
{
    using Fn = void (*)(QPainter *, const QRectF &, const QPixmap &, const QRectF &);
    static const Fn qt = e2e::qtDefinition<Fn>("_ZN8QPainter10drawPixmapERK6QRectFRK7QPixmapS2_");
    const e2e::Nesting nesting;
    qt(this, targetRect, pixmap, sourceRect);
    if (nesting.outermost())
        e2e::carry(this, pixmap.cacheKey(), pixmap.deviceIndependentSize(), pixmap.devicePixelRatio(), sourceRect,
                   targetRect);
}

void QPainter::drawPixmap(const QPointF &p, const QPixmap &pixmap)
{
    using Fn = void (*)(QPainter *, const QPointF &, const QPixmap &);
    static const Fn qt = e2e::qtDefinition<Fn>("_ZN8QPainter10drawPixmapERK7QPointFRK7QPixmap");
    const e2e::Nesting nesting;
    qt(this, p, pixmap);
    if (nesting.outermost())
        e2e::carry(this, pixmap.cacheKey(), pixmap.deviceIndependentSize(), pixmap.devicePixelRatio(), {},
                   QRectF(p, QSizeF(-1, -1)));
}

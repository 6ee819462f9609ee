#include "painted_text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSet>
#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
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
    QPaintDevice *device = painter->device();
    if (!device || device->devType() != QInternal::Widget || text.isEmpty())
        return;
    store()[device].append({text, painter->worldTransform().mapRect(box)});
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

/*
 * Drives a page view's automatic advance. Show, hide, drag and page-count events each update one
 * flag and then call updateTimer. updateTimer decides from all the flags whether the periodic
 * timer runs. Each tick slides one page forward, or back to the first page.
 */
#include "tk/views/carousel.h"

#include <QShowEvent>

namespace tk {

namespace {
QEasingCurve fastOutSlowIn()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Control points (0.4, 0) and (0.2, 1) give a quick start that eases into the end.
    curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    return curve;
}
} // namespace

Carousel::Carousel(QWidget *parent) : PageView(parent), m_curve(fastOutSlowIn())
{
    setWrapping(m_wrapAround);
}

Carousel::~Carousel()
{
    m_timer.stop();
}

void Carousel::setAutoPlay(bool on)
{
    if (on == m_autoPlay)
        return;
    m_autoPlay = on;
    updateTimer();
}

void Carousel::setAutoPlayInterval(milliseconds interval)
{
    if (interval == m_interval)
        return;
    m_interval = interval;
    // Passes restart so that a running timer counts the new interval from now.
    updateTimer(true);
}

void Carousel::setWrapAround(bool on)
{
    m_wrapAround = on;
    setWrapping(on);
}

void Carousel::showEvent(QShowEvent *event)
{
    PageView::showEvent(event);
    m_shown = true;
    updateTimer();
}

void Carousel::hideEvent(QHideEvent *event)
{
    m_shown = false;
    PageView::hideEvent(event);
    updateTimer();
}

void Carousel::interactionStarted()
{
    m_held = true;
    updateTimer();
}

void Carousel::interactionEnded()
{
    m_held = false;
    updateTimer();
}

void Carousel::pageCountChanged()
{
    updateTimer();
}

void Carousel::updateTimer(bool restart)
{
    // Every condition must hold, so a single page or a zero interval stops the timer.
    const bool play = m_autoPlay && m_shown && !m_held && pageCount() >= 2 && m_interval.count() > 0;
    if (!play) {
        m_timer.stop();
        return;
    }
    // A running timer is left as it is, so repeated show or page-count events do not delay the
    // next slide.
    if (restart || !m_timer.isActive())
        m_timer.startPeriodic(m_interval, [this] { advance(); });
}

void Carousel::advance()
{
    const int count = pageCount();
    // Without wrapping, the last page slides back to page 0.
    if (wrapping() || currentPage() + 1 < count)
        nextPage(m_slideDuration, m_curve);
    else
        animateToPage(0, m_slideDuration, m_curve);
}

} // namespace tk

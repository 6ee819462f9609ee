#pragma once

#include "tk/clock.h"
#include "tk/views/page_view.h"

namespace tk {

// A page view that plays by itself: with autoplay on, every interval it slides on to the next page
// (over the slide duration). With wrap-around on and two or more pages the last page is followed
// by the first, still moving forward; without it the carousel slides back to the first page.
// Autoplay pauses while the carousel is dragged or scrolled and starts its interval again once the
// pages are at rest. Its timer runs only while autoplay is on, the carousel is shown and it has two
// or more pages; none is left when it is hidden or destroyed. currentPageChanged() follows the
// page in view as in the page view.
class Carousel : public PageView {
    Q_OBJECT
public:
    static constexpr milliseconds kDefaultInterval{4000};
    static constexpr milliseconds kDefaultSlideDuration{800};

    explicit Carousel(QWidget *parent = nullptr);
    ~Carousel() override;

    bool autoPlay() const { return m_autoPlay; }
    void setAutoPlay(bool on);
    milliseconds autoPlayInterval() const { return m_interval; }
    void setAutoPlayInterval(milliseconds interval);
    milliseconds slideDuration() const { return m_slideDuration; }
    void setSlideDuration(milliseconds duration) { m_slideDuration = duration; }
    // Fast out, slow in unless set.
    void setSlideCurve(QEasingCurve curve) { m_curve = std::move(curve); }
    // On by default; it takes effect with two or more pages.
    bool wrapAround() const { return m_wrapAround; }
    void setWrapAround(bool on);

    // The autoplay timer runs.
    bool isPlaying() const { return m_timer.isActive(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void interactionStarted() override;
    void interactionEnded() override;
    void pageCountChanged() override;

private:
    void updateTimer(bool restart = false);
    void advance();

    bool m_autoPlay = false;
    bool m_wrapAround = true;
    bool m_shown = false;
    bool m_held = false; // dragged or scrolled
    milliseconds m_interval = kDefaultInterval;
    milliseconds m_slideDuration = kDefaultSlideDuration;
    QEasingCurve m_curve;
    Timer m_timer;
};

} // namespace tk

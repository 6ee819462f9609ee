#pragma once

#include "tk/export.h"

#include "tk/clock.h"

#include <QDateTime>
#include <QGraphicsEffect>
#include <QPointer>

class QWidget;

namespace tk {

// Makes a widget pulse like a heart: once a second its picture swells twice in quick succession
// ("lub-dub") about its centre and then rests until the next second. Only the picture changes;
// the widget keeps its size and place in the layout, and the swell may reach beyond its edges.
//
//   auto *logo = tk::beating(new AssetImage(...));   // the effect belongs to the widget
//
// The beat runs on the tk::Clock while the widget is shown: a frame every
// Animation::kFrameInterval during the swells, and one timer to the next beat while the picture
// rests (nothing is drawn again while it stands still). A beat begins with the first frame that
// draws the widget after it is shown, so that frame shows the picture at rest however long it
// took to come (a scaled picture costs far more to draw, and the first frame of a window is the
// one the user waits for). It stops when the widget is hidden (also when an ancestor is hidden,
// e.g. a page covered by another one) or destroyed, and begins again when it is shown and drawn
// again. So a hidden or covered heart schedules no timer at all.
class TK_EXPORT HeartBeat : public QGraphicsEffect {
    Q_OBJECT
public:
    static constexpr milliseconds kPeriod{1000};
    // The largest scale the swell reaches.
    static constexpr double kPeakScale = 1.12;

    // Installs itself as `target`'s graphics effect (which owns it from then on).
    explicit HeartBeat(QWidget *target);
    ~HeartBeat() override;

    // The scale of the picture `elapsed` into the beat: 1 at rest, at most kPeakScale; repeats
    // every kPeriod.
    static double scaleAt(milliseconds elapsed);
    // The scale drawn now (1 while not beating, and until the beat's first frame).
    double scale() const;
    // Shown: beating, or about to with its next frame.
    bool isBeating() const { return m_beating; }

protected:
    QRectF boundingRectFor(const QRectF &sourceRect) const override;
    void draw(QPainter *painter) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();
    void stop();
    void frame();
    void scheduleNextFrame();

    QPointer<QWidget> m_target;
    Timer m_frames;
    QDateTime m_start;
    double m_drawnScale = 1.0;
    bool m_beating = false;
    bool m_begun = false; // the beat's first frame has been drawn; m_start holds its time
};

// Puts a HeartBeat on `widget` and answers the widget, for use inside layout descriptions.
TK_EXPORT QWidget *beating(QWidget *widget);

} // namespace tk

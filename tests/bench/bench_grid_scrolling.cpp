// Scrolls a grid of 10,000 painted cells from top to bottom offscreen, a frame per step, in the
// geometry of the events page (3 square columns, 16 apart, in 998 by 652), and prints the frame
// time median and 99th percentile, the most cells alive at once, the cells built and the peak
// resident memory. A frame is the scroll step with its builds, the window's paint and the
// deletion of the cells that left. Options: --step N (pixels per frame, default 24), --reuse (cells
// rebound instead of built anew), --opaque (a viewport with a background of its own, scrolled by
// shifting its pixels).

#include <tk/views/lazy_grid_view.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kCells = 10000;
constexpr QSize kGridSize(1280 - 250 - 32, 720 - 32 - 36);

// A card-like cell: a rounded tile, a darker band and its number.
class PaintedCell : public QWidget {
public:
    static inline int paints = 0;
    explicit PaintedCell(int index) : m_index(index) {}
    void setIndex(int index)
    {
        m_index = index;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath tile;
        tile.addRoundedRect(box, 22, 22);
        painter.fillPath(tile, QColor::fromHsv((m_index * 37) % 360, 90, 200));
        painter.setClipPath(tile);
        painter.fillRect(QRectF(box.left(), box.top() + box.height() * 0.56, box.width(), box.height() * 0.44),
                         QColor(0, 0, 0, 150));
        painter.setPen(Qt::white);
        painter.drawText(box.adjusted(20, 0, -20, -20), Qt::AlignLeft | Qt::AlignBottom,
                         QStringLiteral("Event %1").arg(m_index));
    }

private:
    int m_index;
};

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

double percentile(std::vector<double> sorted, double share)
{
    const auto at = size_t(std::min<double>(double(sorted.size() - 1), share * double(sorted.size() - 1) + 0.5));
    return sorted[at];
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int step = 24;
    bool reuse = false;
    bool opaque = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--step") && i + 1 < argc)
            step = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--reuse"))
            reuse = true;
        else if (!std::strcmp(argv[i], "--opaque"))
            opaque = true;
    }
    QApplication app(argc, argv);
    const double startRss = peakRssMb();

    tk::LazyGridView grid;
    grid.resize(kGridSize);
    grid.setColumnCount(3);
    grid.setSpacing(16, 16);
    int builds = 0;
    grid.setBuilder([&builds](int index) -> QWidget * {
        ++builds;
        return new PaintedCell(index);
    });
    if (reuse)
        grid.setReuse([](QWidget *cell, int index) { static_cast<PaintedCell *>(cell)->setIndex(index); });
    grid.setItemCount(kCells);
    if (opaque)
        grid.setBackgroundColor(Qt::white);
    grid.show();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();

    QScrollBar *bar = grid.verticalScrollBar();
    std::vector<double> frames;
    int mostAlive = 0;
    QElapsedTimer timer;
    for (int value = 0;; value = std::min(value + step, bar->maximum())) {
        timer.start();
        bar->setValue(value);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frames.push_back(double(timer.nsecsElapsed()) / 1e6);
        mostAlive = std::max(mostAlive, int(grid.viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size()));
        QCoreApplication::processEvents();
        if (value == bar->maximum())
            break;
    }
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    std::printf("grid %dx%d, %d cells (%.0f px square), %d px per frame, %s, %s viewport\n", kGridSize.width(),
                kGridSize.height(), kCells, grid.cellSize().width(), step, reuse ? "cells rebound" : "cells built anew",
                opaque ? "opaque" : "transparent");
    std::printf("frames %zu: median %.3f ms, p99 %.3f ms, max %.3f ms\n", frames.size(), percentile(sorted, 0.5),
                percentile(sorted, 0.99), sorted.back());
    std::printf("cells alive at most %d, built %d, painted %d\n", mostAlive, builds, PaintedCell::paints);
    std::printf("peak RSS %.1f MB (%.1f MB before the grid)\n", peakRssMb(), startRss);
    return 0;
}

/*
 * Measures two figures and prints them with qInfo, asserting nothing about time. The first is
 * serving one icon from IconCache a thousand times. The second is rendering a grid of twelve cards
 * built from CustomIcon and CustomText inside the window from kittest::makeShell. The only check
 * is that the repeated icon calls render nothing new. The grid is rendered once before timing, so
 * layout and the first icon draws are not counted.
 */
#include "kit_shell.h"

#include "utils/color_constant.h"
#include "widget/custom_icon.h"
#include "widget/custom_text.h"
#include "widget/icon_cache.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QVBoxLayout>
#include <QtTest>

// Figures for the notes, never pass/fail on time: icon cache and the paint of 12 event cards.
class BenchKit : public QObject {
    Q_OBJECT
private slots:
    void iconCache()
    {
        // Cleared so that the first call renders and fills the cache; the render counter is read
        // after that call.
        IconCache::clear();
        (void)IconCache::pixmap(QStringLiteral("medal-solid"), 25, Qt::red);
        const int renders = IconCache::renders();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 1000; ++i)
            (void)IconCache::pixmap(QStringLiteral("medal-solid"), 25, Qt::red);
        // Nanoseconds / 1000 gives microseconds for all 1000 calls, and / 1000 again gives
        // microseconds per call.
        qInfo("icon from the cache: %.2f us per draw", double(timer.nsecsElapsed()) / 1000 / 1000);
        QCOMPARE(IconCache::renders(), renders); // served from the cache
    }

    void twelveCards()
    {
        auto shell = kittest::makeShell();
        auto *grid = new QWidget(shell->currentWidget());
        auto *layout = new QGridLayout(grid);
        for (int i = 0; i < 12; ++i) {
            auto *card = new QWidget;
            auto *column = new QVBoxLayout(card);
            auto *icons = new QHBoxLayout;
            for (const char *name : {"users-regular", "thumbs-up-regular", "check-solid"})
                icons->addWidget(new CustomIcon(QString::fromLatin1(name), 16, ColorConstant::whiteA700()));
            column->addLayout(icons);
            for (int t = 0; t < 4; ++t)
                column->addWidget(new CustomText(QStringLiteral("Event title %1 line %2").arg(i).arg(t)));
            column->addWidget(new CustomIcon(QStringLiteral("event_category/calendar-heart-regular"), 40,
                                             ColorConstant::goldQuorvin()));
            card->setFixedSize(280, 220);
            // Row i / 4, column i % 4: four cards to a row in three rows, so card 5 lands in row
            // 1, column 1.
            layout->addWidget(card, i / 4, i % 4);
        }
        grid->resize(1200, 700);
        grid->show();
        // One image serves every frame, so allocation is not timed.
        QImage frame(grid->size(), QImage::Format_ARGB32_Premultiplied);
        grid->render(&frame); // warm-up: layouts and icons
        const int frames = 50;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < frames; ++i)
            grid->render(&frame);
        // Nanoseconds / 1e6 gives milliseconds, divided by the 50 frames.
        qInfo("12 event cards: %.2f ms per frame", double(timer.nsecsElapsed()) / 1e6 / frames);
    }
};

QTEST_MAIN(BenchKit)
#include "bench_kit.moc"

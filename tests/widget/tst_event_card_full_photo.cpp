// The event card: counters, status bar, Bluetooth badge, category icon, pictures and what it
// costs at rest.

#include "core/models/event_model.h"
#include "core/widgets/animated_bluetooth_icon.h"
#include "utils/color_constant.h"
#include "widget/event_card_full_photo.h"
#include "widget/icon_glyph.h"

#include "kit_shell.h"
#include "model_fixtures.h"

#include <QtTest>

namespace {

using fixtures::patched;

// A list row without pictures, with `changes` (key, JSON text) applied.
EventModel eventRow(std::initializer_list<std::pair<QByteArray, QByteArray>> changes = {})
{
    Json row = patched(fixtures::listRow(), "media", "[]");
    for (const auto &[key, value] : changes)
        row = patched(row, key, value);
    return EventModel::fromJson(row);
}

// Whether `colour` is drawn somewhere in `area` of `image`.
bool drawsIn(const QImage &image, const QRect &area, const QColor &colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

// Counts the paint events a widget gets and the area they cover.
class PaintSpy : public QObject {
public:
    explicit PaintSpy(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }
};

} // namespace

class TestEventCardFullPhoto : public QObject {
    Q_OBJECT

    std::unique_ptr<kittest::ClockedShell> shell;

    // A card of 322 × 322 (a grid cell of the events page) shown in the shell.
    EventCardFullPhoto *show(EventModel model, bool online = false)
    {
        auto *card = new EventCardFullPhoto(std::move(model), {}, online, shell->shell.get());
        card->setGeometry(0, 0, 322, 322);
        card->show();
        card->raise();
        frames(50);
        return card;
    }
    void frames(int ms)
    {
        for (int t = 0; t < ms; t += 16) {
            shell->clock.advance(tk::milliseconds(16));
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // The card alone, as drawn (its 280 × 280 face at the origin).
    static QImage face(EventCardFullPhoto *card)
    {
        return card->grab(card->cardRect()).toImage().convertToFormat(QImage::Format_ARGB32);
    }

private slots:
    void init() { shell = std::make_unique<kittest::ClockedShell>(); }
    void cleanup() { shell.reset(); }

    void counters_data()
    {
        QTest::addColumn<qint64>("members");
        QTest::addColumn<qint64>("likes");
        QTest::addColumn<qint64>("checks");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("zero") << qint64(0) << qint64(0) << qint64(0) << QStringList{"0", "0", "0"};
        QTest::newRow("groups of three") << qint64(1234) << qint64(999) << qint64(10) << QStringList{"1 234", "999", "10"};
        QTest::newRow("the largest shown") << qint64(9999) << qint64(9999) << qint64(9999)
                                           << QStringList{"9 999", "9 999", "9 999"};
        QTest::newRow("capped") << qint64(10000) << qint64(123456) << qint64(9999)
                                << QStringList{"9 999+", "9 999+", "9 999"};
    }
    // Members, likes and checks in that order; from 10000 on "9 999+" with an ordinary blank.
    void counters()
    {
        QFETCH(qint64, members);
        QFETCH(qint64, likes);
        QFETCH(qint64, checks);
        QFETCH(QStringList, shown);
        EventCardFullPhoto *card =
            show(eventRow({{"subscribers_count", number(members)}, {"likes", number(likes)}, {"checks_count", number(checks)}}));
        const auto texts = card->counterTexts();
        QCOMPARE((QStringList{texts[0], texts[1], texts[2]}), shown);
        QCOMPARE(card->datesText(), QStringLiteral("2026-06-01 | 2026-06-02"));
    }

    void sideBarByStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QColor>("bar");
        QTest::newRow("3") << 3 << ColorConstant::redQuorvin();
        QTest::newRow("2") << 2 << ColorConstant::whiteA700();
        QTest::newRow("7 suspended") << 7 << ColorConstant::purpleQuorvin();
        QTest::newRow("4 online") << 4 << ColorConstant::goldQuorvin();
        QTest::newRow("0") << 0 << ColorConstant::goldQuorvin();
        QTest::newRow("5") << 5 << ColorConstant::goldQuorvin();
    }
    // The bar: 7 wide and 110 high at the left edge and the bottom, in the colour of the status.
    void sideBarByStatus()
    {
        QFETCH(int, status);
        QFETCH(QColor, bar);
        EventCardFullPhoto *card = show(eventRow({{"status", number(status)}}), status == 4);
        QCOMPARE(card->sideBarColor(), bar);
        const QImage picture = face(card);
        QCOMPARE(picture.pixelColor(3, 200), bar);
        QCOMPARE(picture.pixelColor(5, 260), bar);
        QCOMPARE(picture.pixelColor(1, 175), bar);
        // Not above its top (280 - 110 = 170), nor right of its 7 pixels.
        QVERIFY(picture.pixelColor(3, 166) != bar);
        QVERIFY(picture.pixelColor(9, 230) != bar);
    }

    void bluetoothBadge_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("online") << 4;
        QTest::newRow("0") << 0;
        QTest::newRow("3") << 3;
        QTest::newRow("7") << 7;
    }
    // Only an online card carries the pulsing badge, 15 from the card's right and bottom edges.
    void bluetoothBadge()
    {
        QFETCH(int, status);
        const bool online = status == 4;
        EventCardFullPhoto *card = show(eventRow({{"status", number(status)}}), online);
        AnimatedBluetoothIcon *badge = card->bluetoothBadge();
        QCOMPARE(badge != nullptr, online);
        QCOMPARE(card->findChildren<AnimatedBluetoothIcon *>().size(), online ? 1 : 0);
        if (!online)
            return;
        QVERIFY(badge->isVisible());
        QVERIFY(badge->animate());
        const QRectF at = badge->badgeRect().translated(badge->pos());
        QCOMPARE(at.right(), double(card->cardRect().right() + 1 - 15));
        QCOMPARE(at.bottom(), double(card->cardRect().bottom() + 1 - 15));
        QCOMPARE(face(card).pixelColor(at.center().toPoint() + QPoint(-10, 0) - card->cardRect().topLeft()),
                 ColorConstant::goldQuorvin());
        // The same card going offline loses it.
        card->setEvent(eventRow({{"status", "0"}}), false);
        QVERIFY(!card->bluetoothBadge());
        QVERIFY(card->findChildren<AnimatedBluetoothIcon *>().isEmpty());
    }

    void categoryIcon_data()
    {
        QTest::addColumn<QByteArray>("iconId");
        QTest::addColumn<bool>("likeZero");
        QTest::newRow("absent") << QByteArray("-") << true;
        QTest::newRow("108, past the list") << QByteArray("108") << true;
        QTest::newRow("negative") << QByteArray("-1") << true;
        QTest::newRow("beyond 32 bits") << QByteArray("4294967301") << true;
        QTest::newRow("107, the last") << QByteArray("107") << false;
        QTest::newRow("5") << QByteArray("5") << false;
    }
    // An identifier outside 0 to 107 shows the picture of 0, as an absent one does.
    void categoryIcon()
    {
        QFETCH(QByteArray, iconId);
        QFETCH(bool, likeZero);
        const QRect disc(280 - 15 - 60, 15, 60, 60);
        const QImage zero = face(show(eventRow({{"icon_id", "0"}}))).copy(disc);
        const QImage shown = face(show(eventRow({{"icon_id", iconId}}))).copy(disc);
        QCOMPARE(shown == zero, likeZero);
        // The ring is gold; the disc is white in the light theme.
        QVERIFY(kittest::near(zero.pixelColor(30, 1), ColorConstant::goldQuorvin(), 3));
        QCOMPARE(zero.pixelColor(6, 30), ColorConstant::whiteA700());
    }

    // The disc is grey 900 in the dark theme and its picture white; in the light theme white and
    // grey. A theme switch redraws the card.
    void iconFollowsTheThemeMode()
    {
        EventCardFullPhoto *card = show(eventRow());
        auto pictureColours = [&] {
            const QImage disc = face(card).copy(280 - 15 - 60, 15, 60, 60);
            QSet<QRgb> colours;
            for (int y = 16; y < 44; ++y)
                for (int x = 16; x < 44; ++x)
                    colours.insert(disc.pixel(x, y));
            return colours;
        };
        QVERIFY(pictureColours().contains(ColorConstant::greyQuorvin().rgb()));
        shell->shell->setThemeMode(tk::ThemeMode::Dark);
        frames(50);
        const QImage disc = face(card).copy(280 - 15 - 60, 15, 60, 60);
        QCOMPARE(disc.pixelColor(6, 30), QColor(0x21, 0x21, 0x21));
        QVERIFY(pictureColours().contains(ColorConstant::whiteA700().rgb()));
    }

    // Without banners the pattern covers the card; a banner that fails shows the red warning
    // glyph in its place; a custom icon that fails shows the glyph inside the disc.
    void pictures()
    {
        const QImage pattern = face(show(eventRow()));
        QCOMPARE(pattern.pixelColor(140, 60).alpha(), 255);
        const QImage failed = face(show(EventModel::fromJson(fixtures::listRow()))); // "b1" and "i1": no web addresses
        QCOMPARE(failed.pixelColor(140, 60).alpha(), 0);
        // The glyphs are 25 across: in the card's middle, and in the middle of the disc.
        QVERIFY(drawsIn(failed, QRect(128, 128, 25, 25), IconGlyph::errorRed()));
        QVERIFY(drawsIn(failed, QRect(280 - 15 - 30 - 12, 15 + 30 - 12, 25, 25), IconGlyph::errorRed()));
        QVERIFY(!drawsIn(pattern, QRect(128, 128, 25, 25), IconGlyph::errorRed()));
        // Corners are cut round.
        QCOMPARE(pattern.pixelColor(1, 1).alpha(), 0);
        QCOMPARE(pattern.pixelColor(278, 278).alpha(), 0);
    }

    // At rest a card schedules no timer and is not painted again; an online one repaints only
    // its badge.
    void atRest()
    {
        frames(100);
        const int before = shell->clock.pendingTimers();
        EventCardFullPhoto *offline = show(eventRow({{"status", "0"}}));
        EventCardFullPhoto *online = show(eventRow({{"status", "4"}}), true);
        online->move(330, 0);
        frames(100);
        QCOMPARE(shell->clock.pendingTimers(), before + 1); // the badge's pulse
        PaintSpy offlinePaints(offline);
        PaintSpy onlinePaints(online);
        frames(1000);
        QCOMPARE(offlinePaints.paints, 0);
        QVERIFY(onlinePaints.paints > 10);
        const QRect badge = online->bluetoothBadge()->geometry();
        QVERIFY2(badge.contains(onlinePaints.painted.boundingRect()), "the card repaints beyond its badge");
    }

    // The whole cell takes the tap, and Enter once focused.
    void tapAnywhereInTheCell()
    {
        int taps = 0;
        EventCardFullPhoto *card = show(eventRow());
        card->setOnTap([&] { ++taps; });
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        QCOMPARE(taps, 2);
        card->setFocus(Qt::TabFocusReason);
        QTest::keyClick(card, Qt::Key_Return);
        QCOMPARE(taps, 3);
    }
};

QTEST_MAIN(TestEventCardFullPhoto)
#include "tst_event_card_full_photo.moc"

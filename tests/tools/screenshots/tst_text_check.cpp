// The screenshot program's text check on small fixtures: which texts it reports and which it
// leaves alone.

#include "text_check.h"

#include "widget/custom_text.h"

#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QtTest>

#include <functional>

using screenshots::TextFinding;
using Kind = TextFinding::Kind;

namespace {

// Long enough to wrap past the height of a 120×20 box, or to be elided when held to one line.
const QString kLong = QStringLiteral("A sentence far too long for the small box it is given here");

// Fixes a widget's size, moves it to `at` and returns it, so the caller can chain setParent; the
// widgets here are created without a parent and given one afterwards.
QWidget *fixed(QWidget *widget, QSize size, QPoint at = {})
{
    widget->setFixedSize(size);
    widget->move(at);
    return widget;
}

// A pixel size, so the metrics used by Painted and ascent do not change with the screen's
// resolution.
QFont lato15()
{
    QFont font(QStringLiteral("Lato"));
    font.setPixelSize(15);
    return font;
}

// A widget that draws one text with its baseline at `baseline`, as high as the font's ascent and
// descent, and optionally clipped to `clip`.
class Painted : public QWidget {
public:
    // The width is the advance rounded up plus 2: one pixel for the x offset of 1 at which the
    // text is drawn, and one to spare. The height is ascent plus descent rounded up. With the
    // baseline at ascent, the line box fills the widget, and only ink outside the line box, such
    // as an accent or a descender, can cross its edges.
    Painted(const QString &text, double baseline, std::optional<QRect> clip = std::nullopt)
        : m_text(text), m_baseline(baseline), m_clip(clip)
    {
        setFont(lato15());
        const QFontMetricsF metrics(font());
        setFixedSize(int(std::ceil(metrics.horizontalAdvance(text))) + 2,
                     int(std::ceil(metrics.ascent() + metrics.descent())));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The clip is set before drawing, so the part of the text outside it is never drawn and
        // the check must see the text as cut.
        if (m_clip)
            painter.setClipRect(*m_clip);
        painter.drawText(QPointF(1, m_baseline), m_text);
    }

private:
    QString m_text;
    double m_baseline;
    std::optional<QRect> m_clip;
};

// The baseline that puts the top of the line box at the top of the widget.
double ascent()
{
    return QFontMetricsF(lato15()).ascent();
}

} // namespace

// Lets a build function serve as a column of the test data.
Q_DECLARE_METATYPE(std::function<void(QWidget *)>)

class TestTextCheck : public QObject {
    Q_OBJECT

private slots:
    // Each row builds widgets under a root and lists the finding kinds it expects, in the order
    // checkTexts reports them. The kinds are stored as ints so that two lists can be compared and
    // printed.
    void findings_data()
    {
        using Build = std::function<void(QWidget *)>;
        QTest::addColumn<Build>("build");
        QTest::addColumn<QList<int>>("kinds");
        const auto kinds = [](std::initializer_list<Kind> list) {
            QList<int> out;
            for (Kind kind : list)
                out << int(kind);
            return out;
        };
        QTest::newRow("fits") << Build([](QWidget *root) {
            fixed(new CustomText(QStringLiteral("Settings")), {200, 40})->setParent(root);
        }) << kinds({});
        QTest::newRow("wraps beyond its height") << Build([](QWidget *root) {
            fixed(new CustomText(kLong), {120, 20})->setParent(root);
        }) << kinds({Kind::Overflow});
        QTest::newRow("elided on one line") << Build([](QWidget *root) {
            fixed(new CustomText(kLong, Qt::AlignLeading, std::nullopt, TextOverflow::Ellipsis, 1), {120, 20})
                    ->setParent(root);
        }) << kinds({Kind::Elided});
        // The text's own box is 200 wide but its parent is only 60, so most of it lies outside
        // what can be shown.
        QTest::newRow("cut by its parent") << Build([](QWidget *root) {
            QWidget *narrow = fixed(new QWidget(root), {60, 40});
            fixed(new CustomText(QStringLiteral("Impostazioni")), {200, 40})->setParent(narrow);
        }) << kinds({Kind::Overflow});
        // One text lies wholly below the 60-pixel viewport and one crosses its edge; neither is
        // reported.
        QTest::newRow("scrolled out of a viewport") << Build([](QWidget *root) {
            auto *area = new QScrollArea(root);
            area->setFixedSize(150, 60);
            auto *content = fixed(new QWidget, {130, 400});
            fixed(new CustomText(QStringLiteral("Far down")), {120, 20}, {0, 300})->setParent(content);
            fixed(new CustomText(QStringLiteral("Half in view")), {120, 20}, {0, 50})->setParent(content);
            area->setWidget(content);
        }) << kinds({});
        // Rows left partly outside the 70-pixel list after scrolling to row 7 are not findings
        // either.
        QTest::newRow("rows of a list cut by its viewport") << Build([](QWidget *root) {
            auto *list = new QListWidget(root);
            list->setFixedSize(200, 70);
            for (int i = 0; i < 20; ++i)
                list->addItem(QStringLiteral("Country %1").arg(i));
            list->scrollToItem(list->item(7));
        }) << kinds({});
        // With no elision and no horizontal scroll bar, the long row runs past the list's 100
        // pixels.
        QTest::newRow("a row of a list wider than it") << Build([](QWidget *root) {
            auto *list = new QListWidget(root);
            list->setFixedSize(100, 70);
            list->setTextElideMode(Qt::ElideNone);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            list->addItem(kLong);
        }) << kinds({Kind::Overflow});
        // The ink of the glyphs counts, not their line box: the accent of a capital rises above the
        // font's ascent, a descender can reach below its descent.
        QTest::newRow("an accent above the ascent") << Build([](QWidget *root) {
            (new Painted(QStringLiteral("Öffentliches Event"), ascent()))->setParent(root);
        }) << kinds({Kind::Overflow});
        // Without the accent the ink stays within the line box and nothing is reported, so the
        // finding in the row above comes from the accent alone.
        QTest::newRow("the same words without the accent") << Build([](QWidget *root) {
            (new Painted(QStringLiteral("Offentliches Event"), ascent()))->setParent(root);
        }) << kinds({});
        // The height is cut to the integer part of the ascent plus one, so the descenders reach
        // below the bottom edge.
        QTest::newRow("a descender cut at the bottom") << Build([](QWidget *root) {
            auto *text = new Painted(QStringLiteral("gjpq"), ascent());
            text->setFixedHeight(int(ascent()) + 1);
            text->setParent(root);
        }) << kinds({Kind::Overflow});
        // The baseline is 3 pixels higher, so the top of the line box lies above the widget. The
        // glyphs of "once" have no ascender or descender and stay inside.
        QTest::newRow("line box beyond, ink within") << Build([](QWidget *root) {
            auto *text = new Painted(QStringLiteral("once"), ascent() - 3);
            text->setFixedHeight(int(ascent()) + 1);
            text->setParent(root);
        }) << kinds({});
        // A 40-pixel clip is narrower than the word at 15 pixels.
        QTest::newRow("cut by the painter's own clip") << Build([](QWidget *root) {
            (new Painted(QStringLiteral("Einstellungen"), ascent(), QRect(0, 0, 40, 20)))->setParent(root);
        }) << kinds({Kind::Overflow});
        // Each text gets exactly its own size hint, and the second sits 50 pixels down so the two
        // do not overlap; neither may be reported.
        QTest::newRow("Arabic and Chinese in their own height") << Build([](QWidget *root) {
            auto *arabic = new CustomText(QStringLiteral("أعضاء الفعالية"));
            fixed(arabic, arabic->sizeHint())->setParent(root);
            auto *chinese = new CustomText(QStringLiteral("活动成员"));
            fixed(chinese, chinese->sizeHint(), {0, 50})->setParent(root);
        }) << kinds({});
        // The text equals the key that findings passes to checkTexts, so it is reported as a key.
        QTest::newRow("a key") << Build([](QWidget *root) {
            fixed(new CustomText(QStringLiteral("settings.title")), {200, 40})->setParent(root);
        }) << kinds({Kind::Key});
        // Not in that set of keys, but lowercase words joined by dashes and a dot.
        QTest::newRow("shaped like a key") << Build([](QWidget *root) {
            fixed(new CustomText(QStringLiteral("report-access-restore.text")), {300, 40})->setParent(root);
        }) << kinds({Kind::KeyShape});
        // The text would overflow a 20×10 box, but the widget is hidden, so it is left alone.
        QTest::newRow("hidden") << Build([](QWidget *root) {
            fixed(new CustomText(kLong), {20, 10})->setParent(root);
            root->findChild<CustomText *>()->hide();
        }) << kinds({});
    }

    // The root is shown and exposed before the check. Every finding's description is kept, so a
    // mismatch prints them all.
    void findings()
    {
        QFETCH(std::function<void(QWidget *)>, build);
        QFETCH(QList<int>, kinds);
        QWidget root;
        root.resize(400, 300);
        build(&root);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QList<int> found;
        QStringList lines;
        // The second argument is the set of known keys, here only "settings.title".
        for (const TextFinding &finding : screenshots::checkTexts(&root, {QStringLiteral("settings.title")})) {
            found << int(finding.kind);
            lines << screenshots::describe(finding);
        }
        QVERIFY2(found == kinds, qPrintable(lines.join(QLatin1Char('\n'))));
    }

    // A finding names the widget and where its text went.
    void describesTheOverflow()
    {
        QWidget root;
        root.resize(400, 300);
        auto *text = fixed(new CustomText(kLong), {120, 20});
        text->setObjectName(QStringLiteral("event.title"));
        text->setParent(&root);
        root.show();
        const QList<TextFinding> findings = screenshots::checkTexts(&root, {});
        QVERIFY(!findings.isEmpty());
        const TextFinding &first = findings.first();
        // A widget is named by its class and object name, joined by '#'.
        QCOMPARE(first.widget, QStringLiteral("CustomText#event.title"));
        // The box is in the widget's own coordinates, and the drawn text reaches below its
        // 20-pixel height.
        QCOMPARE(first.box, QRectF(0, 0, 120, 20));
        QVERIFY(first.drawn.bottom() > 20);
        QVERIFY(screenshots::describe(first).startsWith(QStringLiteral("overflow: \"")));
    }

    void keysOfEveryTable()
    {
        // The key with a trailing space must be found exactly as written, so keys are not trimmed;
        // a display text is not a key.
        const QSet<QString> keys = screenshots::translationKeys();
        QVERIFY(keys.contains(QStringLiteral("settings.title")));
        QVERIFY(keys.contains(QStringLiteral("info.join-event-rules.text ")));
        QVERIFY(!keys.contains(QStringLiteral("Settings")));
    }
};

// Widgets need a QApplication.
QTEST_MAIN(TestTextCheck)
#include "tst_text_check.moc"

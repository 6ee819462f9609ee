/*
 * Checks the tk layout helpers (column, row, center, box, stack with anchored layers) by laying
 * each out on a host of a known size and comparing child geometries and size hints with numbers
 * worked out by hand. The host widget is never shown: `host` forces the layout to place its
 * children at once, so each test reads final geometries straight away. Widgets of a fixed size or
 * a known preferred size keep every expected rectangle exact.
 */
#include <tk/views/layout.h>

#include <QLabel>
#include <QtTest>

namespace {

// A widget of one fixed size.
QWidget *fixed(int width, int height)
{
    // Minimum and maximum both become this size, so no layout can stretch or shrink the widget,
    // and expected rectangles follow from the arithmetic alone.
    auto *widget = new QWidget;
    widget->setFixedSize(width, height);
    return widget;
}

// A widget that prefers `hint` and may grow or shrink freely.
class Flexible : public QWidget {
public:
    // Only the size hint is set; the default size policy leaves the widget free to grow or shrink
    // around it.
    explicit Flexible(QSize hint) : m_hint(hint) {}
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

// Lays `layout` out on a host of `size` and answers the host (owned by the caller).
std::unique_ptr<QWidget> host(QLayout *layout, QSize size)
{
    auto widget = std::make_unique<QWidget>();
    widget->setLayout(layout);
    widget->resize(size);
    // The host is never shown, so the layout is activated and then given its full rectangle here;
    // without this the children would keep no settled geometry for the checks.
    layout->activate();
    layout->setGeometry(QRect(QPoint(0, 0), size));
    return widget;
}

} // namespace

// Registers tk::Anchors so it can be a QTest data column.
Q_DECLARE_METATYPE(tk::Anchors)

class TestLayout : public QObject {
    Q_OBJECT
private slots:
    // "A gap of 44, the notice, a gap of 44, the field" gives exact distances, whatever the style.
    void columnOfGapsAndWidgets()
    {
        QWidget *notice = fixed(300, 40);
        QWidget *field = fixed(380, 55);
        // Worked: the notice starts at 44; the field starts at 44 + 40 + 44 = 128. The hint is as
        // wide as the widest child (380) and 183 high, since the trailing stretch adds no height.
        auto screen = host(tk::column({tk::gap(44), notice, tk::gap(44), field, tk::stretch()}), {1280, 720});
        QCOMPARE(notice->geometry(), QRect(0, 44, 300, 40));
        QCOMPARE(field->geometry(), QRect(0, 44 + 40 + 44, 380, 55));
        QCOMPARE(screen->layout()->sizeHint(), QSize(380, 44 + 40 + 44 + 55));
    }

    void centringAndAlignment()
    {
        QWidget *logo = fixed(160, 160);
        QWidget *button = fixed(380, 55);
        QWidget *right = fixed(100, 20);
        auto screen = host(tk::column({tk::stretch(), tk::centered(logo), tk::gap(50), tk::centered(button),
                                       tk::aligned(right, Qt::AlignRight), tk::stretch()}),
                           {1280, 720});
        // 285 pixels of content leave 720 - 285 = 435 for the two stretches, e.g. 217 above and
        // 218 below.
        const int content = 160 + 50 + 55 + 20;
        const int top = logo->geometry().top();
        const int bottom = 720 - right->geometry().bottom() - 1;
        // The two stretches share the rest equally (to the pixel).
        QCOMPARE(top + bottom, 720 - content);
        QVERIFY(qAbs(top - bottom) <= 1);
        // Centred: (1280 - 160) / 2 = 560. The button sits 160 + 50 = 210 below the logo's top,
        // and the right-aligned widget 210 + 55 = 265 below it, at x = 1180.
        QCOMPARE(logo->geometry(), QRect((1280 - 160) / 2, top, 160, 160));
        QCOMPARE(button->geometry(), QRect((1280 - 380) / 2, top + 210, 380, 55));
        QCOMPARE(right->geometry(), QRect(1280 - 100, top + 265, 100, 20));
    }

    void centerInBothDirections()
    {
        QWidget *logo = fixed(152, 137);
        auto screen = host(tk::center(logo), {1280, 720});
        // Centred both ways with integer halves: (1280 - 152) / 2 = 564 and (720 - 137) / 2 = 291.
        QCOMPARE(logo->geometry(), QRect(564, 291, 152, 137));
    }

    void rowWithExpandedItemAndNestedColumn()
    {
        QWidget *bar = fixed(250, 720);
        QWidget *page = new Flexible({100, 30});
        QWidget *title = fixed(200, 20);
        auto screen = host(tk::row({bar, tk::gap(10), tk::expanded(tk::column({title, page})), tk::gap(20)}),
                           {1280, 720});
        QCOMPARE(bar->geometry(), QRect(0, 0, 250, 720));
        QCOMPARE(title->geometry().topLeft(), QPoint(260, 0));
        QCOMPARE(page->geometry().left(), 260);
        // The bar (250) and the gap (10) put the column at 260; the expanded column takes the rest
        // up to the trailing gap of 20, so the flexible page ends at pixel 1259.
        QCOMPARE(page->geometry().right(), 1280 - 20 - 1);
    }

    void fixedSizeBox()
    {
        QWidget *child = new QLabel(QStringLiteral("x"));
        // The box fixes its own size and lays the child out to fill it.
        QWidget *sized = tk::box({1280, 137}, child);
        auto screen = host(tk::column({sized, tk::stretch()}), {1280, 720});
        QCOMPARE(sized->size(), QSize(1280, 137));
        // The host places only its own layout, so the box's inner layout is activated here before
        // the child's rectangle is read.
        sized->layout()->activate();
        QCOMPARE(child->geometry(), QRect(0, 0, 1280, 137));
        // With no child, a box is still held at exactly its given size: minimum and maximum agree.
        std::unique_ptr<QWidget> empty(tk::box({40, 12}));
        QCOMPARE(empty->minimumSize(), QSize(40, 12));
        QCOMPARE(empty->maximumSize(), QSize(40, 12));
    }

    void stackPlacesLayersByTheirAnchors_data()
    {
        QTest::addColumn<tk::Anchors>("anchors");
        QTest::addColumn<QRect>("expected");
        // Anchors are given as left, top, right, bottom; an unset edge leaves the layer at its
        // size hint on that axis. Worked: right 15 gives x = 400 - 15 - 40 = 345; top only centres
        // across at (400 - 40) / 2 = 180; left 10 and right 30 stretch the width to 360 while the
        // height keeps its hint of 30.
        const QRect area(0, 0, 400, 300);
        QTest::newRow("no anchor fills") << tk::Anchors{} << area;
        QTest::newRow("15 from the top and the right") << tk::Anchors{{}, 15, 15, {}} << QRect(400 - 15 - 40, 15, 40, 30);
        QTest::newRow("left and bottom") << tk::Anchors{20, {}, {}, 10} << QRect(20, 300 - 10 - 30, 40, 30);
        QTest::newRow("between left and right, at the top")
            << tk::Anchors{10, 0, 30, {}} << QRect(10, 0, 400 - 10 - 30, 30);
        QTest::newRow("only top: centred across") << tk::Anchors{{}, 5, {}, {}} << QRect((400 - 40) / 2, 5, 40, 30);
        QTest::newRow("all four edges") << tk::Anchors{1, 2, 3, 4} << QRect(1, 2, 396, 294);
    }
    void stackPlacesLayersByTheirAnchors()
    {
        QFETCH(tk::Anchors, anchors);
        QFETCH(QRect, expected);
        QWidget *background = new QWidget;
        QWidget *badge = new Flexible({40, 30});
        auto screen = host(tk::stack({background, tk::layer(badge, anchors)}), {400, 300});
        QCOMPARE(background->geometry(), QRect(0, 0, 400, 300));
        QCOMPARE(badge->geometry(), expected);
    }

    // Later layers lie above earlier ones, even when the widgets were made the other way round.
    void laterLayersAreOnTop()
    {
        QWidget *top = fixed(10, 10);
        QWidget *bottom = new QWidget;
        // The badge is pinned to the top-left corner at its fixed 10 by 10, made before the layer
        // under it.
        auto screen = host(tk::stack({bottom, tk::layer(top, {0, 0, {}, {}})}), {100, 100});
        const QObjectList &children = screen->children();
        // The stack orders the children by layer, so the later layer comes later among its
        // siblings and is found first by childAt where both cover the point.
        QVERIFY(children.indexOf(bottom) < children.indexOf(top));
        QCOMPARE(screen->childAt(5, 5), top);
        QCOMPARE(screen->childAt(50, 50), bottom);
    }

    void stackSizeHintShowsEveryLayer()
    {
        auto *layout = tk::stack({fixed(100, 50), tk::layer(fixed(40, 30), {{}, 15, 15, {}})});
        auto screen = host(layout, {200, 200});
        // Each layer counts with its anchor offsets added: 40 + 15 by 30 + 15 gives 55 by 45, and
        // the larger extent on each axis, 100 by 50, wins.
        QCOMPARE(layout->sizeHint(), QSize(100, 50).expandedTo(QSize(40 + 15, 30 + 15)));
    }
};

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"

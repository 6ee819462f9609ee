/*
 * Tests tk::Pressable, which turns mouse presses and Enter, Return or Space into clicked signals
 * and passes other input on to its parent. Square narrows the hit area and counts the press hooks,
 * and Parent counts the presses and keys that reach it. The mouse and key helpers send events
 * straight to the widget, synchronously, so each step finishes before the next. The ManualClock is
 * in force for the whole object, so the double-click interval is passed by advancing it, not by
 * waiting. rules runs a word script per data row; looks, disablingParksTheFocus and
 * handlerDeletesTheElement cover the drawn state, the focus and deletion from a handler.
 */
#include <tk/clock.h>
#include <tk/views/pressable.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QStyleHints>
#include <QtTest>

namespace {

// A pressable square of 100 × 100 whose hit area leaves out a 10 wide margin, on a parent that
// counts the mouse presses and keys that reach it.
class Square : public tk::Pressable {
public:
    using tk::Pressable::Pressable;
    // rules checks that these two end up equal, so each press started is ended.
    int starts = 0;
    int ends = 0;

protected:
    // The hit area runs from 10 to 90, so kMargin (5, 5) is on the widget but outside it, and
    // kOutside is off the widget.
    bool hitButton(const QPointF &position) const override { return QRectF(10, 10, 80, 80).contains(position); }
    void pressStarted(const QPointF &) override { ++starts; }
    void pressEnded() override { ++ends; }
};

class Parent : public QWidget {
public:
    int presses = 0;
    int keys = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    // A double click counts as a press here, like a plain press.
    void mouseDoubleClickEvent(QMouseEvent *) override { ++presses; }
    void keyPressEvent(QKeyEvent *) override { ++keys; }
};

const QPoint kInside(50, 50);
const QPoint kMargin(5, 5);
const QPoint kOutside(150, 150);

} // namespace

class TestPressable : public QObject {
    Q_OBJECT

    tk::ManualClock clock;
    tk::ScopedClock scoped{clock};

    void mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        // Like real events, a release reports no buttons held and the other events report the
        // button in play; the global position is mapped from the widget.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &event);
    }
    void key(QWidget *w, int code, bool repeat = false, QEvent::Type type = QEvent::KeyPress)
    {
        // The repeat flag marks the event as keyboard auto-repeat.
        QKeyEvent event(type, code, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(w, &event);
    }

private slots:
    // Each row is a script of input and changes, one word a step, and what it must come to: how
    // often the element clicks and how many presses and keys go on to its parent.
    void rules_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("passedOn");
        QTest::newRow("press and release inside") << "press release" << 1 << 0;
        QTest::newRow("released outside") << "press releaseOutside" << 0 << 0;
        QTest::newRow("out and back in before the release") << "press moveOutside moveInside release" << 1 << 0;
        QTest::newRow("press outside the hit area goes on") << "pressMargin release" << 0 << 1;
        QTest::newRow("right button goes on") << "rightPress rightRelease" << 0 << 1;
        QTest::newRow("release without a press") << "release" << 0 << 0;
        QTest::newRow("a drag's cancel") << "press cancel" << 0 << 0;
        // The double-click event acts as a second press, so two clicks.
        QTest::newRow("double click: two presses") << "press release doubleClick release" << 2 << 0;
        QTest::newRow("Enter") << "enter" << 1 << 0;
        QTest::newRow("Return") << "return" << 1 << 0;
        QTest::newRow("Space") << "space" << 1 << 0;
        // Only the first Enter clicks; repeats of a held key never do.
        QTest::newRow("Enter held: auto-repeat never clicks") << "enter repeat repeat repeat release-key" << 1 << 0;
        QTest::newRow("auto-repeat alone") << "repeat repeat" << 0 << 0;
        QTest::newRow("another key goes on") << "keyA" << 0 << 1;
        QTest::newRow("disabled: the press goes on") << "disable press release" << 0 << 1;
        QTest::newRow("disabled: a key goes on") << "disable enter" << 0 << 1;
        QTest::newRow("disabled while held") << "press disable enable release" << 0 << 0;
        QTest::newRow("enabled again") << "disable enable press release" << 1 << 0;
        QTest::newRow("loading: the press is taken") << "loading press release enter" << 0 << 0;
        QTest::newRow("loading while held") << "press loading release" << 0 << 0;
        QTest::newRow("loading over") << "loading loaded press release" << 1 << 0;
        // markChanged makes the element ignore presses and keys for a while after it.
        QTest::newRow("changed: a press right after") << "changed press release" << 0 << 0;
        QTest::newRow("changed: Enter right after") << "changed enter" << 0 << 0;
        QTest::newRow("changed while held") << "press changed release" << 0 << 0;
        // One millisecond short of the double-click interval still ignores the press; the full
        // interval lets it through.
        QTest::newRow("changed: inside the interval") << "changed wait-short press release" << 0 << 0;
        QTest::newRow("changed: after the interval") << "changed wait-interval press release" << 1 << 0;
        // The first click marks the element changed, so the double click's press is ignored and
        // only one click results.
        QTest::newRow("changed by the first click of a double click")
            << "press release-changing doubleClick release" << 1 << 0;
        // Input sent from inside the clicked handler adds no second click.
        QTest::newRow("a press from inside its own click") << "press release-pressing" << 1 << 0;
        QTest::newRow("click()") << "click" << 1 << 0;
        QTest::newRow("click() while loading") << "loading click" << 0 << 0;
    }
    void rules()
    {
        QFETCH(QString, script);
        QFETCH(int, clicks);
        QFETCH(int, passedOn);
        // The Square is a child of the stack Parent and is destroyed with it at the end of each
        // row.
        Parent parent;
        parent.resize(200, 200);
        auto *square = new Square(&parent);
        square->setGeometry(0, 0, 100, 100);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        int clicked = 0;
        bool changeOnClick = false, pressOnClick = false;
        // The handler captures the flags by reference; the script turns them on around one release
        // so that only that click changes or presses.
        connect(square, &tk::Pressable::clicked, this, [&] {
            ++clicked;
            if (changeOnClick)
                square->markChanged();
            if (pressOnClick) {
                mouse(square, QEvent::MouseButtonPress, kInside);
                mouse(square, QEvent::MouseButtonRelease, kInside);
                key(square, Qt::Key_Return);
            }
        });
        // Read from the style hints so the waits match the interval the platform uses.
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        // One action per word. "repeat" sends an auto-repeat release and then an auto-repeat
        // press, as a held key does. "cancel" releases far outside the widget. An unknown word
        // fails the row.
        for (const QString &step : script.split(QLatin1Char(' '))) {
            if (step == QLatin1String("press"))
                mouse(square, QEvent::MouseButtonPress, kInside);
            else if (step == QLatin1String("pressMargin"))
                mouse(square, QEvent::MouseButtonPress, kMargin);
            else if (step == QLatin1String("doubleClick"))
                mouse(square, QEvent::MouseButtonDblClick, kInside);
            else if (step == QLatin1String("release"))
                mouse(square, QEvent::MouseButtonRelease, kInside);
            else if (step == QLatin1String("release-changing"))
                changeOnClick = true, mouse(square, QEvent::MouseButtonRelease, kInside), changeOnClick = false;
            else if (step == QLatin1String("release-pressing"))
                pressOnClick = true, mouse(square, QEvent::MouseButtonRelease, kInside), pressOnClick = false;
            else if (step == QLatin1String("releaseOutside"))
                mouse(square, QEvent::MouseButtonRelease, kOutside);
            else if (step == QLatin1String("cancel"))
                mouse(square, QEvent::MouseButtonRelease, QPoint(-1000000, -1000000));
            else if (step == QLatin1String("moveOutside"))
                mouse(square, QEvent::MouseMove, kOutside);
            else if (step == QLatin1String("moveInside"))
                mouse(square, QEvent::MouseMove, kInside);
            else if (step == QLatin1String("rightPress"))
                mouse(square, QEvent::MouseButtonPress, kInside, Qt::RightButton);
            else if (step == QLatin1String("rightRelease"))
                mouse(square, QEvent::MouseButtonRelease, kInside, Qt::RightButton);
            else if (step == QLatin1String("enter"))
                key(square, Qt::Key_Enter);
            else if (step == QLatin1String("return"))
                key(square, Qt::Key_Return);
            else if (step == QLatin1String("space"))
                key(square, Qt::Key_Space);
            else if (step == QLatin1String("repeat"))
                key(square, Qt::Key_Enter, true, QEvent::KeyRelease), key(square, Qt::Key_Enter, true);
            else if (step == QLatin1String("release-key"))
                key(square, Qt::Key_Enter, false, QEvent::KeyRelease);
            else if (step == QLatin1String("keyA"))
                key(square, Qt::Key_A);
            else if (step == QLatin1String("disable"))
                square->setEnabled(false);
            else if (step == QLatin1String("enable"))
                square->setEnabled(true);
            else if (step == QLatin1String("loading"))
                square->setLoading(true);
            else if (step == QLatin1String("loaded"))
                square->setLoading(false);
            else if (step == QLatin1String("changed"))
                square->markChanged();
            else if (step == QLatin1String("wait-short"))
                clock.advance(tk::milliseconds(interval - 1));
            else if (step == QLatin1String("wait-interval"))
                clock.advance(tk::milliseconds(interval));
            else if (step == QLatin1String("click"))
                square->click();
            else
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
        QCOMPARE(clicked, clicks);
        QCOMPARE(parent.presses + parent.keys, passedOn);
        // Every press that went down came up again, and nothing is left held.
        QCOMPARE(square->starts, square->ends);
        QVERIFY(!square->isDown());
    }

    // What the element may draw: held while the button is down over it, the focus from the
    // keyboard apart from the focus a click or the program gives.
    void looks()
    {
        // first is created before square, so Tab from first reaches square and Backtab returns.
        QWidget window;
        window.resize(300, 200);
        auto *first = new Square(&window);
        first->setGeometry(0, 0, 100, 100);
        auto *square = new Square(&window);
        square->setGeometry(150, 0, 100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // StrongFocus lets both a click and Tab focus the element.
        QCOMPARE(square->focusPolicy(), Qt::StrongFocus);

        // The held state follows the pointer: it is lost outside the hit area and comes back
        // inside.
        mouse(square, QEvent::MouseButtonPress, kInside);
        QVERIFY(square->isDown());
        mouse(square, QEvent::MouseMove, kOutside);
        QVERIFY(!square->isDown());
        mouse(square, QEvent::MouseMove, kInside);
        QVERIFY(square->isDown());
        mouse(square, QEvent::MouseButtonRelease, kInside);
        QVERIFY(!square->isDown());

        square->setFocus(Qt::MouseFocusReason);
        QVERIFY(square->hasFocus());
        // Focus from a click is not keyboard focus.
        QVERIFY(!square->hasKeyboardFocus());
        first->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(first, Qt::Key_Tab);
        // Focus by Tab is keyboard focus.
        QVERIFY(square->hasFocus());
        QVERIFY(square->hasKeyboardFocus());
        QTest::keyClick(square, Qt::Key_Backtab);
        QVERIFY(first->hasKeyboardFocus());
        QVERIFY(!square->hasKeyboardFocus());

        // An element that a click does not focus holds the focus only for the keys: also the
        // focus put on it as a dialog opens, or given back as one closes.
        square->setFocusPolicy(Qt::TabFocus);
        // With TabFocus, even focus given by the program counts as keyboard focus. first keeps
        // StrongFocus, so the same reason gives it none.
        square->setFocus(Qt::OtherFocusReason);
        QVERIFY(square->hasKeyboardFocus());
        first->setFocus(Qt::OtherFocusReason);
        QVERIFY(!first->hasKeyboardFocus());
        QVERIFY(!square->hasKeyboardFocus());
    }

    // Disabled while it has the focus, an element hands it to its page instead of the next
    // control (where a second Enter would act), and takes it back once enabled again; not when the
    // focus has moved on meanwhile.
    void disablingParksTheFocus()
    {
        Parent page;
        // ClickFocus lets the page itself hold the focus it is handed.
        page.setFocusPolicy(Qt::ClickFocus);
        page.resize(300, 200);
        auto *square = new Square(&page);
        square->setGeometry(0, 0, 100, 100);
        auto *next = new Square(&page);
        next->setGeometry(150, 0, 100, 100);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        int nextClicks = 0;
        connect(next, &tk::Pressable::clicked, this, [&] { ++nextClicks; });

        next->setFocus(Qt::OtherFocusReason);
        // next held the focus first, so it is the widget that would get the focus if the page did
        // not take it.
        square->setFocus(Qt::TabFocusReason);
        QVERIFY(square->hasKeyboardFocus());
        square->setEnabled(false);
        QCOMPARE(QApplication::focusWidget(), &page);
        // The Return goes to the page, so next does not click.
        key(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(nextClicks, 0);
        square->setEnabled(true);
        QCOMPARE(QApplication::focusWidget(), square);
        QVERIFY(square->hasKeyboardFocus());

        square->setEnabled(false);
        // The focus moved on while square was disabled, so enabling it does not take it back.
        next->setFocus(Qt::MouseFocusReason);
        square->setEnabled(true);
        QCOMPARE(QApplication::focusWidget(), next);
    }

    // A handler may delete the element it was called from, by the mouse and by a key.
    void handlerDeletesTheElement()
    {
        // Both input paths, each with its own parent and square.
        for (const bool byKey : {false, true}) {
            QWidget parent;
            QPointer<Square> square = new Square(&parent);
            square->setGeometry(0, 0, 100, 100);
            // The QPointer is captured by reference and goes null once the square is deleted,
            // which the check below relies on.
            connect(square, &tk::Pressable::clicked, this, [&] { delete square.data(); });
            if (byKey) {
                // The parent is never shown; a key event sent straight to the square is enough to
                // click it.
                key(square, Qt::Key_Space);
            } else {
                mouse(square, QEvent::MouseButtonPress, kInside);
                mouse(square, QEvent::MouseButtonRelease, kInside);
            }
            QVERIFY(!square);
        }
    }
};

QTEST_MAIN(TestPressable)
#include "tst_pressable.moc"

/*
 * Drives tk::Shell through a manual clock, checking route pushing and popping, slide transitions,
 * dialogs and their answers, timed messages, the input-blocking overlay, locale and theme
 * switching, drag scrolling and the rendered pixels. Most slots build a 1280×720 shell through
 * makeShell(), with three text screens, a light and a dark theme, and translation tables. init()
 * installs a fresh ManualClock through a ScopedClock, so transitions, message timers, theme
 * animation and flings move only when a slot calls clock->advance. cleanup() destroys the shell,
 * flushes deferred deletes and requires that no timer is left. Small coroutines catch dialog and
 * overlay results and write them into the slot's locals.
 */
#include "scroll_bar_input.h"

#include <tk/clock.h>
#include <tk/completer.h>
#include <tk/shell/drag_scrolling.h>
#include <tk/shell/rebuildable.h>
#include <tk/shell/shell.h>

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// A screen that keeps what it was opened with and shows one translated text.
class TextScreen : public QWidget, public tk::Rebuildable {
public:
    // The route argument is read while the screen is being constructed, before the shell has
    // placed it anywhere. The shell must therefore make the argument of the route being built
    // reachable already inside the route's factory.
    explicit TextScreen(QString key) : m_key(std::move(key)), argumentAtCreation(tk::Shell::routeArgument(this))
    {
        label = new QLabel(this);
        (new QVBoxLayout(this))->addWidget(label);
        // The first build happens here, so builds is 1 before any locale change; each later
        // rebuild() by the shell adds one.
        rebuild();
    }
    // The shell calls this on a locale change for the screens on its stack. The text comes through
    // tk::translate, and so through the shell's translator.
    void rebuild() override
    {
        ++builds;
        label->setText(tk::translate(m_key));
    }

    QString m_key;
    QVariant argumentAtCreation;
    QLabel *label;
    int builds = 0;
};

// A bare translated label used as dialog and message content, to show that the shell rebuilds
// widgets outside screen routes too.
class TextLabel : public QLabel, public tk::Rebuildable {
public:
    explicit TextLabel(QString key) : m_key(std::move(key)) { rebuild(); }
    void rebuild() override { setText(tk::translate(m_key)); }
    QString m_key;
};

// Looks the key up under the current locale's full name, then its language, then the fallback;
// each table is probed only when the ones before it lack the key.
QString lookUp(const QString &key, const tk::TranslationContext &context)
{
    const tk::TranslationsStore &store = context.store;
    // Each probe is a lambda, so a later table is only asked for, and with lazy builders only
    // built, when an earlier one lacks the key. For it_IT and "home.title", no it_IT table exists
    // and "it" lacks the key, so the fallback language's table answers.
    for (const auto &probe : std::initializer_list<std::function<const tk::TranslationTable *()>>{
             [&] { return store.table(context.current.toString()); },
             [&] { return store.languageTable(context.current.languageCode); },
             [&] { return store.languageTable(context.fallback.languageCode); }})
        if (const tk::TranslationTable *table = probe(); table && table->contains(key))
            return table->value(key);
    // When no table holds the key, the key itself is shown.
    return key;
}

// The snack bar colour is fixed and the dialog background is 20% lighter than the page. This lets
// the pixel checks in rendersScreenMessageDialogAndOverlay tell page, dialog and message apart.
tk::ThemeData makeTheme(QColor background, QColor text)
{
    tk::ThemeData theme;
    theme.scaffoldBackgroundColor = background;
    theme.colorScheme.onSurface = text;
    theme.snackBarBackgroundColor = QColor(0x3a, 0x3a, 0x3a);
    theme.dialogBackgroundColor = background.lighter(120);
    return theme;
}

// Starts at once and stops at its co_await. When the dialog ends, the outer optional gets a value
// and the inner one holds the answer, which is empty when the dialog closed without one. `out`
// must outlive the dialog.
QCoro::Task<> recordAnswer(QCoro::Task<std::optional<QVariant>> dialog, std::optional<std::optional<QVariant>> *out)
{
    *out = co_await dialog;
}

// Ends with the completed value, or throws "failed" for a negative one. This gives runWithOverlay
// a task that succeeds or fails on demand.
QCoro::Task<int> finishesWith(tk::Completer<int> gate)
{
    const int value = co_await gate;
    if (value < 0)
        throw std::runtime_error("failed");
    co_return value;
}

// Writes the task's number, or the message of what it threw, into `out`; the overlay test compares
// that text.
QCoro::Task<> recordOutcome(QCoro::Task<int> task, QString *out)
{
    try {
        *out = QString::number(co_await task);
    } catch (const std::exception &e) {
        *out = QString::fromUtf8(e.what());
    }
}

// Gives a file path under the directory named in QRV_TEST_OUTPUT and creates that directory. When
// the variable is unset it gives an empty string, and then no image is saved.
QString outputPath(const QString &file)
{
    const QString dir = qEnvironmentVariable("QRV_TEST_OUTPUT");
    if (dir.isEmpty())
        return {};
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + file;
}

} // namespace

// Each slot starts from init() and ends in cleanup(). makeShell() serves the slots that need the
// full shell; the translation slots build a bare tk::Shell of their own.
class TestShell : public QObject {
    Q_OBJECT

    std::unique_ptr<tk::ManualClock> clock;
    // Routes the shell's timing to `clock` while it lives, so it must be reset before `clock` is.
    std::unique_ptr<tk::ScopedClock> scopedClock;
    std::unique_ptr<tk::Shell> shell;
    // Counts the calls makeShell's registry lambda gets; init() sets it back to zero.
    int registryReads = 0;

    // The 1280-pixel width sets the transition's start offset and the message centre checked
    // later. All three routes build TextScreen, so each route shows one looked-up key.
    tk::Shell &makeShell()
    {
        shell = std::make_unique<tk::Shell>();
        shell->resize(1280, 720);
        shell->setTitle(QStringLiteral("Console"));
        shell->setTheme(makeTheme(QColor(0xfa, 0xfa, 0xfa), Qt::black));
        shell->setDarkTheme(makeTheme(QColor(0x12, 0x12, 0x12), Qt::white));
        shell->setRoutes({
            {"/splash", [] { return new TextScreen("splash.title"); }},
            {"/home", [] { return new TextScreen("home.title"); }},
            {"/event", [] { return new TextScreen("event.title"); }},
        });
        shell->setInitialRoute("/splash");
        // Only en_US, it and en have tables. en_US lacks event.title and ok, so those fall through
        // to the language table "en".
        shell->setTranslationsRegistry([this] {
            ++registryReads;
            return tk::LocaleTables{
                {"en_US", {{"home.title", "Home (US)"}}},
                {"it", {{"home.title", "Casa"}, {"event.title", "Evento"}, {"ok", "Va bene"}}},
                {"en", {{"home.title", "Home"}, {"event.title", "Event"}, {"ok", "OK"}}},
            };
        });
        shell->setTranslator(lookUp);
        // en_US has its own table, so home.title reads "Home (US)" from the start.
        shell->setLocale(tk::Locale("en", "US"));
        shell->start();
        shell->show();
        return *shell;
    }

    // Casts the current route's widget. The result is null when that widget is not a T, for
    // instance a dialog's content.
    template <typename T = QWidget>
    T *top() const
    {
        return dynamic_cast<T *>(shell->currentWidget());
    }

    // Finds the deepest widget at a point given in shell coordinates and clicks it in its own
    // coordinates. A failed QVERIFY here leaves only this helper; the slot is already marked
    // failed.
    void clickAt(QPoint position)
    {
        QWidget *target = shell->childAt(position);
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(shell.get(), position));
    }

private slots:
    void init()
    {
        // A fresh clock for each slot, so timers left by one slot cannot fire in the next.
        clock = std::make_unique<tk::ManualClock>();
        scopedClock = std::make_unique<tk::ScopedClock>(*clock);
        registryReads = 0;
    }

    void cleanup()
    {
        // The shell goes first, then the posted deleteLater calls run, so the pages it scheduled
        // for deletion are gone before the check for leftover timers. The scoped clock is then
        // dropped before the clock it refers to.
        shell.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(clock->pendingTimers(), 0);
        scopedClock.reset();
        clock.reset();
    }

    void pushesPopsAndKeepsOneCopyOfTheCurrentRoute()
    {
        makeShell();
        QCOMPARE(tk::Shell::current(), shell.get());
        QCOMPARE(shell->currentRouteName(), QStringLiteral("/splash"));

        QVERIFY(shell->pushNamed("/home"));
        // Current at once, before the transition has moved a pixel.
        QCOMPARE(shell->currentRouteName(), QStringLiteral("/home"));
        // pushNamed reports whether it pushed: false for the route already on top and for an
        // unknown name, and both leave the stack as it was.
        QVERIFY(!shell->pushNamed("/home"));
        QVERIFY(!shell->pushNamed("/nowhere"));
        QCOMPARE(shell->routeNames(), (QStringList{"/splash", "/home"}));

        QPointer<QWidget> home = shell->currentWidget();
        QVERIFY(shell->pop());
        QCOMPARE(shell->currentRouteName(), QStringLiteral("/splash"));
        // The bottom route stays.
        QVERIFY(!shell->pop());
        QCOMPARE(shell->routeCount(), 1);
        // The popped screen goes once it has slid out.
        clock->advance(300ms);
        // The 300 ms slide ends in a deleteLater, which only runs when deferred deletes are
        // delivered, so the QPointer turns null only after this line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!home);
        QCOMPARE(clock->pendingTimers(), 0);
    }

    // A dialog over a screen leaves that screen the current screen route: pushing it again does
    // nothing, another route goes on top of the dialog.
    void screenRouteBeneathADialogCountsAsCurrent()
    {
        makeShell();
        QCOMPARE(shell->currentScreenRouteName(), QString("/splash"));
        shell->pushNamed("/home");
        std::optional<std::optional<QVariant>> first, second;
        recordAnswer(shell->showDialog(new QLabel("one")), &first);
        recordAnswer(shell->showDialog(new QLabel("two")), &second);
        // Dialog routes have no name, so the current route name is empty while
        // currentScreenRouteName looks past them to /home.
        QCOMPARE(shell->currentRouteName(), QString());
        QCOMPARE(shell->currentScreenRouteName(), QStringLiteral("/home"));
        QVERIFY(!shell->pushNamed("/home"));
        // splash, home and the two dialogs.
        QCOMPARE(shell->routeCount(), 4);
        QVERIFY(shell->pushNamed("/event"));
        QCOMPARE(shell->routeNames(), (QStringList{"/splash", "/home", "", "", "/event"}));
        QCOMPARE(shell->currentScreenRouteName(), QStringLiteral("/event"));
        // The three pops remove /event and then both dialogs, which end without an answer, so both
        // outer optionals get set.
        QVERIFY(shell->pop());
        QVERIFY(shell->pop());
        QVERIFY(shell->pop());
        QCOMPARE(shell->currentRouteName(), QStringLiteral("/home"));
        QCOMPARE(shell->currentScreenRouteName(), QStringLiteral("/home"));
        QVERIFY(first.has_value() && second.has_value());
    }

    void transitionSlidesTheNewPageInOverTheOldOne()
    {
        makeShell();
        QWidget *splash = shell->currentWidget();
        shell->pushNamed("/home");
        QWidget *home = shell->currentWidget();
        // The screen sits in a page widget. The page is what slides, and it starts one window
        // width (1280) to the right.
        QWidget *homePage = home->parentWidget();
        QCOMPARE(homePage->x(), 1280);
        QVERIFY(splash->isVisible());
        // Halfway through the 300 ms slide, the page lies strictly between its start and its rest.
        clock->advance(150ms);
        QVERIFY(homePage->x() > 0 && homePage->x() < 1280);
        clock->advance(150ms);
        QCOMPARE(homePage->x(), 0);
        // Covered pages are not drawn.
        QVERIFY(!splash->isVisible());
        QVERIFY(home->isVisible());
        // A hit test in the window's middle lands on a widget of the shell's own window.
        QCOMPARE(shell->childAt(640, 360)->window(), shell.get());
    }

    void screenReadsItsRouteArgument()
    {
        makeShell();
        QVariantMap argument{{"interceptorLogout", true}};
        shell->pushNamed("/event", argument);
        auto *screen = top<TextScreen>();
        QVERIFY(screen);
        QCOMPARE(screen->argumentAtCreation.toMap(), argument);
        // The argument is found from any widget inside the screen, here its label, not only from
        // the screen itself.
        QCOMPARE(tk::Shell::routeArgument(screen->label).toMap(), argument);
        QCOMPARE(tk::Shell::routeSettings(screen).name, QStringLiteral("/event"));
        // Screens opened without an argument get none.
        shell->pushNamed("/home");
        QVERIFY(!top<TextScreen>()->argumentAtCreation.isValid());
    }

    // The registry is read at the first lookup, not at the start (a first screen without text
    // builds no tables), and only once.
    void translationsAreReadAtTheFirstLookup()
    {
        // This shell is never shown and its only route has no text, so nothing is translated
        // during start().
        tk::Shell quiet;
        int reads = 0;
        quiet.setRoutes({{"/blank", [] { return new QWidget; }}});
        quiet.setInitialRoute("/blank");
        quiet.setTranslationsRegistry([&reads] {
            ++reads;
            return tk::LocaleTables{{"en", {{"ok", "OK"}}}};
        });
        quiet.setTranslator(lookUp);
        quiet.setLocale(tk::Locale("en"));
        quiet.start();
        QCOMPARE(reads, 0);
        QCOMPARE(quiet.translate("ok"), QStringLiteral("OK"));
        QCOMPARE(quiet.translate("ok"), QStringLiteral("OK"));
        // The second lookup reuses the tables read by the first.
        QCOMPARE(reads, 1);
    }

    // A lazy registry's table is built at the first lookup that reaches its name, once; a table no
    // lookup reaches is never built. Merging a name again takes the new builder.
    void lazyTablesAreBuiltAtTheirFirstProbe()
    {
        QHash<QString, int> builds;
        // Wraps a table in a builder that counts, per name, how often it ran.
        const auto counted = [&builds](const QString &name, const tk::TranslationTable &table) {
            return tk::TranslationTableBuilder([&builds, name, table] {
                ++builds[name];
                return table;
            });
        };
        tk::Shell lazy;
        lazy.setRoutes({{"/blank", [] { return new QWidget; }}});
        lazy.setInitialRoute("/blank");
        // "de" is registered, but no lookup below reaches it, so it must stay unbuilt.
        lazy.setTranslationsRegistry([&] {
            return tk::LocaleTableBuilders{
                {"en_US", counted("en_US", {{"home.title", "Home (US)"}})},
                {"it", counted("it", {{"ok", "Va bene"}})},
                {"de", counted("de", {{"ok", "In Ordnung"}})},
                {"en", counted("en", {{"home.title", "Home"}, {"ok", "OK"}})},
            };
        });
        lazy.setTranslator(lookUp);
        lazy.setLocale(tk::Locale("it", "IT"));
        lazy.start();
        // No table is named it_IT, so the language table "it" is built, and it holds ok.
        QCOMPARE(lazy.translate("ok"), QStringLiteral("Va bene"));
        QCOMPARE(lazy.translations().builtNames(), QStringList{"it"});
        // A key the language lacks reaches the fallback's table.
        QCOMPARE(lazy.translate("home.title"), QStringLiteral("Home"));
        QCOMPARE(lazy.translations().builtNames(), (QStringList{"it", "en"}));
        // A later locale builds its own table, and each table only once.
        lazy.setLocale(tk::Locale("en", "US"));
        QCOMPARE(lazy.translate("home.title"), QStringLiteral("Home (US)"));
        // en_US lacks ok. The language table for en is the already built "en", so nothing new is
        // built.
        QCOMPARE(lazy.translate("ok"), QStringLiteral("OK"));
        lazy.setLocale(tk::Locale("it"));
        QCOMPARE(lazy.translate("ok"), QStringLiteral("Va bene"));
        // builtNames follows registration order, not build order: the builds ran it, en, en_US.
        QCOMPARE(lazy.translations().builtNames(), (QStringList{"en_US", "it", "en"}));
        QCOMPARE(builds, (QHash<QString, int>{{"en_US", 1}, {"it", 1}, {"en", 1}}));

        tk::TranslationsStore store;
        // Two builders are merged for "it". The second replaces the first before either runs, and
        // table() builds only the replacement. builds["it"] therefore goes from the shell's 1 to
        // 2, and "vecchio" is never seen.
        store.merge(tk::LocaleTableBuilders{{"it", counted("it", {{"ok", "vecchio"}})}});
        store.merge(tk::LocaleTableBuilders{{"it", counted("it", {{"ok", "nuovo"}})}});
        store.merge(tk::LocaleTables{{"en", {{"ok", "OK"}}}});
        QCOMPARE(store.builtNames(), QStringList{"en"}); // handed over built
        QCOMPARE(store.table("it")->value("ok"), QStringLiteral("nuovo"));
        QCOMPARE(builds.value("it"), 2);
    }

    void localeSwitchLooksEveryTextUpAgain()
    {
        makeShell();
        // The splash screen's text was looked up while the shell started, and that lookup read the
        // registry once.
        QCOMPARE(registryReads, 1);
        shell->pushNamed("/event");
        auto *below = top<TextScreen>();
        shell->pushNamed("/home");
        auto *screen = top<TextScreen>();
        // "en_US" has its own table; a key it lacks comes from the language table.
        QCOMPARE(screen->label->text(), QStringLiteral("Home (US)"));
        QCOMPARE(below->label->text(), QStringLiteral("Event"));
        // Dialog and message content are TextLabels, so the shell must rebuild their text on the
        // locale switch just as it does the screens' texts.
        auto *dialogText = new TextLabel("ok");
        shell->showDialog(dialogText);
        auto *messageText = new TextLabel("ok");
        shell->showMessage(messageText);
        QSignalSpy changed(shell.get(), &tk::Shell::localeChanged);

        shell->setLocale(tk::Locale("it", "IT"));
        // One signal per actual locale change.
        QCOMPARE(changed.count(), 1);
        // The same screens, texts looked up again: the one on top, the one below, the dialog, the
        // message.
        QCOMPARE(shell->routeCount(), 4);
        QCOMPARE(screen->label->text(), QStringLiteral("Casa"));
        QCOMPARE(below->label->text(), QStringLiteral("Evento"));
        QCOMPARE(dialogText->text(), QStringLiteral("Va bene"));
        QCOMPARE(messageText->text(), QStringLiteral("Va bene"));
        // One build at construction and one for this switch.
        QCOMPARE(screen->builds, 2);

        // A language without a table falls back; the same locale again rebuilds nothing.
        shell->setLocale(tk::Locale("nl"));
        // nl has no table of any kind, so lookUp reaches the fallback "en" table.
        QCOMPARE(screen->label->text(), QStringLiteral("Home"));
        shell->setLocale(tk::Locale("nl"));
        // The repeated locale rebuilds nothing: one build at construction plus one for each of the
        // two real switches.
        QCOMPARE(screen->builds, 3);
        // Switching locale never reads the registry again.
        QCOMPARE(registryReads, 1);
    }

    void translationsStoreKeepsRegistrationOrder()
    {
        tk::TranslationsStore store;
        store.merge({{"en_US", {{"k", "us"}}}, {"it", {{"k", "it"}}}, {"en", {{"k", "en"}}}});
        store.merge({{"it", {{"k", "it2"}}}});
        // Merging an existing name replaces its table but keeps the name in its first position.
        QCOMPARE(store.names(), (QStringList{"en_US", "it", "en"}));
        QCOMPARE(store.table("it")->value("k"), QStringLiteral("it2"));
        // The later registration of a language wins: "en" after "en_US".
        QCOMPARE(store.languageTable("en")->value("k"), QStringLiteral("en"));
        QVERIFY(!store.table("en_GB"));
        // Locale names join language and country with an underscore and keep their case; a locale
        // without a country prints as its language alone.
        QCOMPARE(tk::Locale::fromString("ja_ja"), tk::Locale("ja", "ja"));
        QCOMPARE(tk::Locale("ja", "ja").toString(), QStringLiteral("ja_ja"));
        QCOMPARE(tk::Locale("pt").toString(), QStringLiteral("pt"));
    }

    void messagesShowOneAtATimeForThreeSecondsEach()
    {
        makeShell();
        shell->pushNamed("/home");
        clock->advance(300ms);
        // The second message waits in the queue while the first shows.
        shell->showMessage(QStringLiteral("first"));
        shell->showMessage(QStringLiteral("second"));
        auto shown = [&] {
            auto *label = qobject_cast<QLabel *>(shell->messages().current());
            return label ? label->text() : QString();
        };
        QCOMPARE(shown(), QStringLiteral("first"));
        QWidget *frame = shell->messages().currentFrame();
        // The frame is 512 wide and centred: left = (1280 − 512) / 2 = 384 and right = 895, and
        // QRect::center() rounds (384 + 895) / 2 down to 639.
        QCOMPARE(frame->width(), 512);
        QCOMPARE(frame->geometry().center().x(), 640 - 1);
        QVERIFY(frame->geometry().bottom() < 720);
        // The screen that asked closes; the messages stay with the window.
        shell->pop();
        // Each message shows for exactly 3000 ms: the first is still there at 2999 ms, and the
        // second appears at 3000.
        clock->advance(2999ms);
        QCOMPARE(shown(), QStringLiteral("first"));
        clock->advance(1ms);
        QCOMPARE(shown(), QStringLiteral("second"));
        // The queue is empty as soon as the second message is the one on screen.
        QCOMPARE(shell->messages().pendingCount(), 0);
        clock->advance(2999ms);
        QCOMPARE(shown(), QStringLiteral("second"));
        clock->advance(1ms);
        QCOMPARE(shown(), QString());
        // With nothing left to show, no message timer stays armed.
        QCOMPARE(clock->pendingTimers(), 0);
    }

    void dialogAnswers_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<QVariant>("expected"); // invalid: no answer
        QTest::addColumn<bool>("closed");
        // Only the buttons give an answer, through pop(value). A tap outside or Escape closes a
        // dismissible dialog with none. A tap on the content's blank area, or outside a dialog
        // that is not dismissible, leaves it open.
        QTest::newRow("confirm") << "true" << true << QVariant(true) << true;
        QTest::newRow("cancel") << "false" << true << QVariant(false) << true;
        QTest::newRow("tap outside") << "outside" << true << QVariant() << true;
        QTest::newRow("escape") << "escape" << true << QVariant() << true;
        QTest::newRow("tap inside") << "inside" << true << QVariant() << false;
        QTest::newRow("outside, not dismissible") << "outside" << false << QVariant() << false;
    }

    void dialogAnswers()
    {
        QFETCH(QString, action);
        QFETCH(bool, dismissible);
        QFETCH(QVariant, expected);
        QFETCH(bool, closed);
        makeShell();
        shell->pushNamed("/home");
        // The buttons sit at (0, 0) and (100, 0) in a 300×200 content, so (250, 150) lies away
        // from both.
        auto *content = new QWidget;
        content->setFixedSize(300, 200);
        auto *yes = new QPushButton("yes", content);
        auto *no = new QPushButton("no", content);
        no->move(100, 0);
        // The value handed to pop becomes the dialog's answer.
        QObject::connect(yes, &QPushButton::clicked, [this] { shell->pop(true); });
        QObject::connect(no, &QPushButton::clicked, [this] { shell->pop(false); });
        tk::DialogOptions options;
        options.barrierDismissible = dismissible;
        std::optional<std::optional<QVariant>> answer;
        recordAnswer(shell->showDialog(content, options), &answer);
        // splash, home and the unnamed dialog route.
        QCOMPARE(shell->routeCount(), 3);
        QCOMPARE(shell->currentRouteName(), QString());
        // The page under the dialog shows through.
        QVERIFY(shell->routeNames().contains("/home"));

        // (10, 10) in the shell lies on the barrier, outside the centred dialog. Escape goes to
        // the content's grandparent, the dialog's page.
        if (action == "true")
            QTest::mouseClick(yes, Qt::LeftButton);
        else if (action == "false")
            QTest::mouseClick(no, Qt::LeftButton);
        else if (action == "outside")
            clickAt(QPoint(10, 10));
        else if (action == "inside")
            clickAt(content->mapTo(shell.get(), QPoint(250, 150)));
        else if (action == "escape")
            QTest::keyClick(shell->currentWidget()->parentWidget()->parentWidget(), Qt::Key_Escape);

        QCOMPARE(answer.has_value(), closed);
        if (closed) {
            // Only the two buttons answer; for a tap outside or Escape the inner optional stays
            // empty.
            QCOMPARE(answer->has_value(), expected.isValid());
            if (expected.isValid())
                QCOMPARE(**answer, expected);
            QCOMPARE(shell->currentRouteName(), QStringLiteral("/home"));
        } else {
            QCOMPARE(shell->routeCount(), 3);
            // The dialog is still open, so it is popped here and ends without an answer before
            // cleanup.
            shell->pop();
        }
    }

    // The keys go to the dialog at once: to its content's focus proxy when it names one (else the
    // dialog's page takes them); Tab and Backtab go round the dialog's controls, never to the page
    // or to what lies under the dialog.
    void dialogTakesTheKeyboard()
    {
        makeShell();
        // The shell must be the active window for focus to move into the dialog.
        QApplication::setActiveWindow(shell.get());
        QVERIFY(QTest::qWaitForWindowActive(shell.get()));
        // A button on the screen beneath, which Tab must never reach.
        auto *under = new QPushButton("under", top());
        under->show();
        auto *content = new QWidget;
        content->setFixedSize(300, 200);
        auto *first = new QPushButton("first", content);
        auto *second = new QPushButton("second", content);
        second->move(100, 0);
        content->setFocusProxy(second);
        std::optional<std::optional<QVariant>> answer;
        recordAnswer(shell->showDialog(content), &answer);
        QCOMPARE(QApplication::focusWidget(), second);
        QStringList stops;
        for (int key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            stops << qobject_cast<QPushButton *>(QApplication::focusWidget())->text();
        }
        // From second, Tab wraps to first, then goes to second and to first again, and Backtab
        // returns to second. Only the two dialog buttons take part.
        QCOMPARE(stops, (QStringList{"first", "second", "first", "second"}));
        shell->pop();

        recordAnswer(shell->showDialog(new QLabel("no proxy")), &answer);
        // Without a proxy, the dialog's page, the content's grandparent, holds the focus.
        QCOMPARE(QApplication::focusWidget(), shell->currentWidget()->parentWidget()->parentWidget());
        shell->pop();
    }

    // The second click of a double click never reaches a route that its first click opened or
    // uncovered; with the route stack as it was, it is a press like any other.
    void doubleClickEndsAtARouteChange()
    {
        makeShell();
        QWindow *window = shell->windowHandle();
        // In the middle of the window, where the dialog's own button will lie over it.
        auto *opener = new QPushButton("open", top());
        // A 100×40 rect moved so that its centre meets the window's centre.
        opener->setGeometry(QRect(QPoint(), QSize(100, 40)).translated(shell->rect().center() - QPoint(50, 20)));
        opener->show();
        int opened = 0;
        // pressed fires on the press itself, so the first press of a double click opens the dialog
        // before the second press arrives.
        QObject::connect(opener, &QPushButton::pressed, [&] {
            ++opened;
            auto *close = new QPushButton("close");
            close->setFixedSize(300, 200);
            QObject::connect(close, &QPushButton::pressed, [this] { shell->pop(); });
            shell->showDialog(close);
        });
        const QPoint middle = shell->rect().center();
        // The first click opens the dialog; the second lands on its button and closes nothing.
        QTest::mouseDClick(window, Qt::LeftButton, {}, middle);
        QCOMPARE(opened, 1);
        // splash and the dialog: the dialog's button never got the second press.
        QCOMPARE(shell->routeCount(), 2);
        // The first click closes the dialog; the second does not reach the button under it.
        QTest::mouseDClick(window, Qt::LeftButton, {}, middle);
        QCOMPARE(shell->routeCount(), 1);
        // The opener, uncovered when the dialog closed, did not get the second press either.
        QCOMPARE(opened, 1);
        // Without a change of route both presses count.
        int presses = 0;
        auto *plain = new QPushButton("plain", top());
        plain->setGeometry(20, 20, 100, 40);
        plain->show();
        QObject::connect(plain, &QPushButton::pressed, [&] { ++presses; });
        QTest::mouseDClick(window, Qt::LeftButton, {}, plain->mapTo(shell.get(), plain->rect().center()));
        QCOMPARE(presses, 2);
    }

    // While a new route slides in, the page it covers still shows at its side but takes no
    // click and no key: input is for the route on top.
    void pageBeneathTakesNoInputWhileTheNextSlidesIn()
    {
        makeShell();
        QWindow *window = shell->windowHandle();
        int presses = 0;
        auto *button = new QPushButton("confirm", top());
        button->setGeometry(20, 300, 200, 50);
        button->show();
        QObject::connect(button, &QPushButton::clicked, [&] { ++presses; });
        const QPoint at = button->mapTo(shell.get(), button->rect().center());
        // Before any push, a click counts.
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        QCOMPARE(presses, 1);
        // Pushed by something else than the click (an answer that came in between).
        shell->pushNamed("/home");
        // 120 ms into the 300 ms slide, the button is still visible and is still the widget under
        // the point, yet it must ignore both the click and the key.
        clock->advance(120ms);
        QVERIFY(button->isVisible());
        QCOMPARE(shell->childAt(at), button);
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(presses, 1);
        // Uncovered again, it is a button like any other.
        QVERIFY(shell->pop());
        // The pop's slide ends after 300 ms, and the uncovered page takes input again.
        clock->advance(300ms);
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        QCOMPARE(presses, 2);
    }

    // closeDialogs() pops the dialogs on top, each without an answer, and leaves the screens.
    void closeDialogsPopsTheDialogsOnTop()
    {
        makeShell();
        shell->pushNamed("/home");
        std::optional<std::optional<QVariant>> first, second;
        recordAnswer(shell->showDialog(new QLabel("one")), &first);
        recordAnswer(shell->showDialog(new QLabel("two")), &second);
        // closeDialogs returns how many dialogs it popped: both here, and none once no dialog is
        // on top.
        QCOMPARE(shell->closeDialogs(), 2);
        QVERIFY(first.has_value() && !first->has_value());
        QVERIFY(second.has_value() && !second->has_value());
        QCOMPARE(shell->routeNames(), (QStringList{"/splash", "/home"}));
        QCOMPARE(shell->closeDialogs(), 0);
        QCOMPARE(shell->routeCount(), 2);
    }

    void dialogLeftOpenEndsWithoutAnswerWhenTheShellGoes()
    {
        makeShell();
        std::optional<std::optional<QVariant>> answer;
        recordAnswer(shell->showDialog(new QLabel("open")), &answer);
        // Destroying the shell ends the open dialog, so the recording coroutine resumes and stores
        // an empty answer.
        shell.reset();
        QVERIFY(answer.has_value());
        QVERIFY(!answer->has_value());
    }

    void overlayBlocksInputUntilItsTaskEnds_data()
    {
        // A non-negative outcome completes the task with that number; -1 makes finishesWith throw.
        QTest::addColumn<int>("outcome");
        QTest::newRow("succeeds") << 7;
        QTest::newRow("fails") << -1;
    }

    void overlayBlocksInputUntilItsTaskEnds()
    {
        QFETCH(int, outcome);
        makeShell();
        auto *screen = top<TextScreen>();
        auto *button = new QPushButton("press", screen);
        auto *field = new QLineEdit(screen);
        screen->layout()->addWidget(button);
        screen->layout()->addWidget(field);
        int presses = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++presses; });
        // overlayActiveChanged fires once when the overlay appears and once when it goes.
        QSignalSpy active(shell.get(), &tk::Shell::overlayActiveChanged);

        tk::Completer<int> gate;
        QString result;
        // runWithOverlay shows the label over the window while the task runs, then hands the
        // task's result or exception on to recordOutcome.
        recordOutcome(shell->runWithOverlay(new QLabel("working"), finishesWith(gate)), &result);
        QVERIFY(shell->isOverlayActive());
        QCOMPARE(active.count(), 1);
        // The overlay covers the window, and nothing gets through: no click, no key, no close.
        QCOMPARE(shell->overlayWidget()->geometry(), shell->rect());
        // The point over the button must hit the overlay itself or a child of it.
        QVERIFY(shell->overlayWidget()->isAncestorOf(shell->childAt(button->mapTo(shell.get(), QPoint(5, 5))))
                || shell->childAt(button->mapTo(shell.get(), QPoint(5, 5))) == shell->overlayWidget());
        QTest::mouseClick(button, Qt::LeftButton);
        field->setFocus();
        QTest::keyClicks(field, "abc");
        // close() is refused while the overlay is up, and the shell stays visible.
        QVERIFY(!shell->close());
        QCOMPARE(presses, 0);
        QCOMPARE(field->text(), QString());
        QVERIFY(shell->isVisible());

        // Completing the gate resumes finishesWith, the overlay's task and recordOutcome before
        // complete() returns, so result is already set on the next line without an event loop
        // turn.
        gate.complete(outcome);
        // A failure arrives as the exception's text "failed", and the overlay goes in either case.
        QCOMPARE(result, outcome < 0 ? QStringLiteral("failed") : QString::number(outcome));
        QVERIFY(!shell->isOverlayActive());
        QCOMPARE(active.count(), 2);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClicks(field, "abc");
        QCOMPARE(presses, 1);
        QCOMPARE(field->text(), QStringLiteral("abc"));
    }

    void themeModeChangeAnimatesAndReachesWidgets()
    {
        makeShell();
        auto *screen = top<TextScreen>();
        const QColor light(0xfa, 0xfa, 0xfa), dark(0x12, 0x12, 0x12);
        // The screen's palette follows the shell's theme, starting from the light page colour.
        QCOMPARE(screen->palette().color(QPalette::Window), light);
        QSignalSpy changed(shell.get(), &tk::Shell::themeChanged);

        // The change is animated over 200 ms: at 100 ms the red channel lies strictly between 0x12
        // (18) and 0xfa (250).
        shell->setThemeMode(tk::ThemeMode::Dark);
        clock->advance(100ms);
        const QColor halfway = shell->theme().scaffoldBackgroundColor;
        QVERIFY(halfway.red() < light.red() && halfway.red() > dark.red());
        clock->advance(100ms);
        QCOMPARE(shell->theme().scaffoldBackgroundColor, dark);
        QCOMPARE(screen->palette().color(QPalette::Window), dark);
        // The dark theme's onSurface colour, white, becomes the label's WindowText.
        QCOMPARE(screen->label->palette().color(QPalette::WindowText), QColor(Qt::white));
        // themeChanged also fires for intermediate colours; the last emission carries the final
        // dark theme.
        QVERIFY(changed.count() >= 2);
        QCOMPARE(changed.last().first().value<tk::ThemeData>().scaffoldBackgroundColor, dark);
        // The animation's timer stops once the change is done.
        QCOMPARE(clock->pendingTimers(), 0);
    }

    void dragScrollsViewsAndFlingsOn()
    {
        makeShell();
        auto *screen = top<TextScreen>();
        auto *list = new QListWidget(screen);
        for (int i = 0; i < 200; ++i)
            list->addItem(QStringLiteral("row %1").arg(i));
        // Per-pixel scrolling, so the bar's value equals the pixels dragged.
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list->setFixedHeight(300);
        screen->layout()->addWidget(list);
        auto *editor = new QTextEdit(screen);
        screen->layout()->addWidget(editor);
        list->show();
        editor->show();
        // Drag scrolling may be switched on after a turn of the event loop, so the check retries.
        QTRY_VERIFY(tk::isDragScrollingEnabled(list));
        int clicks = 0;
        QObject::connect(list, &QListWidget::itemClicked, [&] { ++clicks; });

        QScrollBar *bar = list->verticalScrollBar();
        QWidget *viewport = list->viewport();
        // Pressing at y 250 and moving up to 150 drags the content by 100 pixels, so the bar's
        // value becomes 100.
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(50, 250));
        QTest::mouseMove(viewport, QPoint(50, 200), 10);
        QTest::mouseMove(viewport, QPoint(50, 150), 10);
        QCOMPARE(bar->value(), 100);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(50, 150), 10);
        // A press that turned into a drag is no click on the row beneath it.
        QCOMPARE(clicks, 0);
        // The release flings the list on, slower and slower, until it rests.
        clock->advance(100ms);
        const int flung = bar->value();
        // 100 ms after the release, the fling has carried the list further in the drag's
        // direction.
        QVERIFY(flung > 100);
        clock->advance(5s);
        // The fling never moves back, and after 5 s it has stopped and left no timer.
        QVERIFY(bar->value() >= flung);
        QCOMPARE(clock->pendingTimers(), 0);
        // A press and release without moving is a click as before.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(50, 20));
        QCOMPARE(clicks, 1);
        // Editable text keeps its drag-to-select; a read-only view scrolls by dragging.
        QVERIFY(!tk::isDragScrollingEnabled(editor));
        auto *reader = new QTextEdit(screen);
        reader->setReadOnly(true);
        screen->layout()->addWidget(reader);
        reader->show();
        // The read-only view gets drag scrolling, again once its showing has been processed.
        QTRY_VERIFY(tk::isDragScrollingEnabled(reader));
    }

    // A drag that starts in editable text selects it, also when a view around it could scroll.
    void dragInEditableTextInsideAScrollingViewSelects()
    {
        makeShell();
        auto *screen = top<TextScreen>();
        auto *form = new QScrollArea(screen);
        form->setFixedHeight(200);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *editor = new QPlainTextEdit(QStringLiteral("select these words by dragging"));
        editor->setFixedHeight(60);
        column->addWidget(editor);
        column->addSpacing(600);
        form->setWidget(content);
        screen->layout()->addWidget(form);
        form->show();
        // The scroll area itself scrolls by dragging, yet a drag that starts in the editor must
        // stay with the editor.
        QTRY_VERIFY(tk::isDragScrollingEnabled(form));
        QWidget *viewport = editor->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(5, 40));
        QTest::mouseMove(viewport, QPoint(60, 20), 10);
        QTest::mouseMove(viewport, QPoint(120, 8), 10);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(120, 8), 10);
        // The pointer moved 32 pixels up, yet the form stayed at 0 while the text gained a
        // selection.
        QCOMPARE(form->verticalScrollBar()->value(), 0);
        QVERIFY(editor->textCursor().hasSelection());
    }

    // A drag on a view's scroll bar moves that bar, also inside a view that scrolls sideways (as a
    // list on a page of a page view): the outer view takes no drag from it.
    void dragOnAScrollBarMovesTheBar()
    {
        makeShell();
        auto *screen = top<TextScreen>();
        auto *pages = new QScrollArea(screen);
        // A 400×320 area over 1200×300 content scrolls only sideways, while the list on it scrolls
        // vertically.
        pages->setFixedSize(400, 320);
        pages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        content->setFixedSize(1200, 300);
        auto *list = new QListWidget(content);
        for (int i = 0; i < 200; ++i)
            list->addItem(QStringLiteral("row %1").arg(i));
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list->setGeometry(0, 0, 380, 300);
        pages->setWidget(content);
        screen->layout()->addWidget(pages);
        pages->show();
        QTRY_VERIFY(tk::isDragScrollingEnabled(pages) && tk::isDragScrollingEnabled(list));
        QScrollBar *bar = list->verticalScrollBar();
        // Drags the list's handle 40 pixels down in two steps.
        scroll_bar_input::dragHandle(bar, QPoint(0, 40));
        QVERIFY2(bar->value() > 0, qPrintable(QString::number(bar->value())));
        // The outer area does not move sideways, neither during the drag nor after a second in
        // which a fling could run.
        QCOMPARE(pages->horizontalScrollBar()->value(), 0);
        clock->advance(1s);
        QCOMPARE(pages->horizontalScrollBar()->value(), 0);
    }

    void textScaleIsFixed()
    {
        makeShell();
        auto *screen = top<TextScreen>();
        // The desktop's font size does not reach the screens.
        const QFont desktop = QApplication::font();
        QFont big = desktop;
        big.setPointSize(30);
        QApplication::setFont(big);
        // The size is read while the big desktop font is set, and the font is restored before the
        // checks, so a failure cannot leave it set for later slots.
        const int pixelSize = screen->label->font().pixelSize();
        QApplication::setFont(desktop);
        QCOMPARE(pixelSize, 14);
        QCOMPARE(tk::Shell::textScaleFactor(), 1.0);
    }

    void rendersScreenMessageDialogAndOverlay()
    {
        makeShell();
        shell->pushNamed("/home");
        // The slide to /home finishes first, so the grab shows a page at rest.
        clock->advance(300ms);
        shell->showMessage(QStringLiteral("The event could not be started. Try again."));
        auto *content = new QLabel("Do you want to sign out?");
        content->setMargin(24);
        content->setFixedSize(360, 160);
        shell->showDialog(content);
        // The first image holds the barrier, the dialog and the message; the second adds the
        // overlay.
        const QImage withDialog = shell->grab().toImage();
        tk::Completer<int> gate;
        // The task stays pending until the gate completes at the end, so the overlay is up during
        // the second grab.
        auto task = shell->runWithOverlay(new QLabel("<font color=white>Loading…</font>"), finishesWith(gate));
        const QImage withOverlay = shell->grab().toImage();

        // The barrier dims the page; the dialog and the message, each in its theme colour, round
        // their corners onto what lies below; the overlay darkens everything to a tenth.
        const auto over = [](QColor color, double alpha, QColor below) {
            // Source-over blending per channel: top × alpha + bottom × (1 − alpha).
            const auto mix = [&](double top, double bottom) { return float(top * alpha + bottom * (1 - alpha)); };
            return QColor::fromRgbF(mix(color.redF(), below.redF()), mix(color.greenF(), below.greenF()),
                                    mix(color.blueF(), below.blueF()));
        };
        // The barrier is black at alpha 138/255 over the page's 0xfa: 250 × (1 − 138/255) ≈ 114.7,
        // about 0x73 per channel.
        const QColor dimmed = over(Qt::black, 138 / 255.0, QColor(0xfa, 0xfa, 0xfa));
        // The dialog's frame is the content's parent, and its rect is taken in shell coordinates.
        const QRect dialog(content->parentWidget()->mapTo(shell.get(), QPoint()), content->parentWidget()->size());
        const QRect message = shell->messages().currentFrame()->geometry();
        // Each entry names a pixel and the colour it must have. The pixels at (1, 1) from a
        // frame's top-left lie outside its rounded shape, so they show the barrier. The images are
        // held by reference, so both grabs must outlive the loop.
        const struct {
            const char *what;
            const QImage &image;
            QPoint point;
            QColor expected;
        } pixels[] = {
            {"barrier", withDialog, {10, 10}, dimmed},
            {"dialog", withDialog, {dialog.left() + 2, dialog.center().y()}, shell->theme().dialogBackgroundColor},
            {"dialog's rounded corner", withDialog, dialog.topLeft() + QPoint(1, 1), dimmed},
            {"message", withDialog, {message.left() + 3, message.center().y()}, QColor(0x3a, 0x3a, 0x3a)},
            {"message's rounded corner", withDialog, message.topLeft() + QPoint(1, 1), dimmed},
            {"overlay", withOverlay, {10, 10}, over(Qt::black, 0.9, dimmed)},
        };
        // The overlay, black at 0.9 over the barrier, leaves a tenth of it: 114.7 × 0.1 ≈ 11.5 per
        // channel.
        for (const auto &pixel : pixels) {
            const QColor seen = pixel.image.pixelColor(pixel.point);
            // Each channel may differ from the expected value by 3 to allow for rounding in the
            // blending.
            QVERIFY2(qAbs(seen.red() - pixel.expected.red()) <= 3 && qAbs(seen.green() - pixel.expected.green()) <= 3
                         && qAbs(seen.blue() - pixel.expected.blue()) <= 3,
                     qPrintable(QStringLiteral("%1: %2 instead of %3")
                                    .arg(QLatin1String(pixel.what), seen.name(), pixel.expected.name())));
        }
        // Images are written only when QRV_TEST_OUTPUT names a directory.
        if (const QString path = outputPath("shell_dialog_message.png"); !path.isEmpty())
            withDialog.save(path);
        if (const QString path = outputPath("shell_overlay.png"); !path.isEmpty())
            withOverlay.save(path);
        gate.complete(1);
        // waitFor runs the event loop until the task ends and returns the gate's value.
        QCOMPARE(QCoro::waitFor(task), 1);
        shell->pop();
    }
};

// A full QApplication is needed for the windows, widgets and input events these slots use.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"

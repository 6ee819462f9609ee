#include "app_routes.h"
#include "core/providers/should_update_provider.h"
#include "core/providers/theme/theme_provider.h"
#include "core/services/storage/key_value_storage_service.h"
#include "core/services/storage/storage_service_provider.h"
#include "my_app.h"
#include "theme/app_theme.h"

#include "await_task.h"

#include <tk/shell/shell.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPalette>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An opened box in a folder of its own, with `theme` stored under "themeSelectionKey" unless empty.
std::shared_ptr<StorageService> openedStore(const QTemporaryDir &dir, const QString &theme)
{
    auto store = std::make_shared<KeyValueStorageService>(dir.path());
    awaitTask(store->init());
    if (!theme.isNull())
        awaitTask(store->set(QStringLiteral("themeSelectionKey"), theme.toStdString()));
    return store;
}

// The platform's appearance for one test: a palette of dark or light window colours, as the
// platform gives it to the application; the previous palette comes back afterwards.
class PlatformAppearance {
public:
    explicit PlatformAppearance(bool dark) : m_previous(QGuiApplication::palette())
    {
        QPalette palette = m_previous;
        palette.setColor(QPalette::Window, dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xf2, 0xf2, 0xf2));
        palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        QGuiApplication::setPalette(palette);
    }
    ~PlatformAppearance() { QGuiApplication::setPalette(m_previous); }
    PlatformAppearance(const PlatformAppearance &) = delete;
    PlatformAppearance &operator=(const PlatformAppearance &) = delete;

private:
    QPalette m_previous;
};

} // namespace

class TestMyApp : public QObject {
    Q_OBJECT
private slots:
    void themeModeFromTheStore_data()
    {
        QTest::addColumn<QString>("stored"); // null: absent
        QTest::addColumn<bool>("platformDark");
        QTest::addColumn<bool>("dark");
        QTest::newRow("1 is light on a dark platform") << QStringLiteral("1") << true << false;
        QTest::newRow("2 is dark on a light platform") << QStringLiteral("2") << false << true;
        for (const bool platformDark : {true, false}) {
            const char *platform = platformDark ? "dark" : "light";
            QTest::addRow("absent: the %s platform", platform) << QString() << platformDark << platformDark;
            QTest::addRow("7: the %s platform", platform) << QStringLiteral("7") << platformDark << platformDark;
            QTest::addRow("empty text: the %s platform", platform) << QStringLiteral("") << platformDark << platformDark;
        }
    }
    void themeModeFromTheStore()
    {
        QFETCH(QString, stored);
        QFETCH(bool, platformDark);
        QFETCH(bool, dark);
        PlatformAppearance appearance(platformDark);
        QTemporaryDir dir;
        tk::ProviderContainer container{storageServiceProvider.overrideWithValue(openedStore(dir, stored))};
        QCOMPARE(container.read(themeModeProvider) == tk::ThemeMode::Dark, dark);
    }

    void shellIsBuiltWithTheRoutesAndTheStoredTheme()
    {
        QTemporaryDir dir;
        tk::ProviderContainer container{storageServiceProvider.overrideWithValue(openedStore(dir, QStringLiteral("2")))};
        MyApp app(container);
        app.resize(1280, 720);
        tk::Shell *shell = app.shell();
        QVERIFY(shell);
        QCOMPARE(shell->title(), QStringLiteral("Quorvin Net"));
        QCOMPARE(shell->currentRouteName(), QStringLiteral("/custom_splash_screen"));
        QCOMPARE(shell->themeMode(), tk::ThemeMode::Dark);
        QCOMPARE(shell->fallbackLocale().toString(), QStringLiteral("en"));
        QCOMPARE(shell->supportedLocales().size(), 11);
        QCOMPARE(shell->supportedLocales().at(4).toString(), QStringLiteral("ja_JA"));
        QStringList names;
        for (const auto &route : AppRoutesOfficial::pages())
            names << route.name;
        QCOMPARE(names, (QStringList{"/login_screen", "/home_screen", "/event_screen", "/custom_splash_screen",
                                     "/upgrader_screen", "/readmission_user_screen"}));
        QVERIFY(!container.read(shouldUpdateProvider));

        // The settings page replaces the mode: the shell follows.
        container.read(themeModeProvider.notifier())->setState(tk::ThemeMode::Light);
        QTRY_COMPARE(shell->themeMode(), tk::ThemeMode::Light);

        // Texts come from the translation tables in the shell's locale; only the tables looked up
        // are built.
        shell->setLocale(tk::Locale(QStringLiteral("it"), QStringLiteral("IT")));
        QCOMPARE(shell->translate(QStringLiteral("panel-admin.button-start-event")), QStringLiteral("METTI ONLINE"));
        shell->setLocale(tk::Locale(QStringLiteral("nl")));
        QCOMPARE(shell->translate(QStringLiteral("panel-admin.button-start-event")), QStringLiteral("PUT ONLINE"));
        QCOMPARE(shell->translations().builtNames(), (QStringList{"it", "en"}));

        // A widget built before the shell takes it in (every screen is) lays its text out in the
        // shell's text style, Lato, not in the platform's default family.
        const QLineEdit unplaced;
        QCOMPARE(unplaced.font(), shell->font());
        QCOMPARE(QFontInfo(unplaced.font()).family(), QStringLiteral("Lato"));
    }
};

QTEST_MAIN(TestMyApp)
#include "tst_my_app.moc"

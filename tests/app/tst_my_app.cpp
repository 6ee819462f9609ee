#include "app_routes.h"
#include "core/providers/should_update_provider.h"
#include "core/providers/theme/theme_provider.h"
#include "core/services/storage/key_value_storage_service.h"
#include "core/services/storage/storage_service_provider.h"
#include "my_app.h"
#include "theme/app_theme.h"

#include "await_task.h"

#include <tk/shell/shell.h>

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

} // namespace

class TestMyApp : public QObject {
    Q_OBJECT
private slots:
    void themeModeFromTheStore_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("dark");
        const bool systemDark = _getSystemTheme() == tk::ThemeMode::Dark;
        QTest::newRow("1 is light") << QStringLiteral("1") << false;
        QTest::newRow("2 is dark") << QStringLiteral("2") << true;
        QTest::newRow("absent: the platform") << QString() << systemDark;
        QTest::newRow("7: the platform") << QStringLiteral("7") << systemDark;
        QTest::newRow("empty text: the platform") << QStringLiteral("") << systemDark;
    }
    void themeModeFromTheStore()
    {
        QFETCH(QString, stored);
        QFETCH(bool, dark);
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

        // Texts come from the translation tables in the shell's locale.
        shell->setLocale(tk::Locale(QStringLiteral("it"), QStringLiteral("IT")));
        QCOMPARE(shell->translate(QStringLiteral("panel-admin.button-start-event")), QStringLiteral("METTI ONLINE"));
        shell->setLocale(tk::Locale(QStringLiteral("nl")));
        QCOMPARE(shell->translate(QStringLiteral("panel-admin.button-start-event")), QStringLiteral("PUT ONLINE"));
    }
};

QTEST_MAIN(TestMyApp)
#include "tst_my_app.moc"

/*
 * Checks that the package-info plugin, once registered with an engine's registrar, answers the
 * platform query with the version and package name compiled into build settings, the expected
 * application name and a non-empty build number. It also checks that the same query on an engine
 * without the plugin fails.
 */
#include <package_info_plugin.h>
#include <tk/engine.h>
#include <tk/platform/package_info.h>

#include <build_settings.h>

#include <QtTest>

class TestPackageInfo : public QObject {
    Q_OBJECT
private slots:
    void reportsTheBuiltVersion()
    {
        tk::Engine engine(nullptr);
        PackageInfoPlugin::registerWithRegistrar(engine.registrarForPlugin(QStringLiteral("PackageInfoPlugin")));
        const auto info = QCoro::waitFor(tk::PackageInfo(engine.messenger()).fromPlatform());
        QVERIFY(info.ok());
        QCOMPARE(info.value().version, QString::fromLatin1(build_settings::kVersion));
        QCOMPARE(info.value().appName, QStringLiteral("Quorvin Net"));
        QCOMPARE(info.value().packageName, QString::fromLatin1(build_settings::kFirebaseBundleId));
        QVERIFY(!info.value().buildNumber.isEmpty());
    }

    void withoutThePluginTheCallFails()
    {
        tk::Engine engine(nullptr);
        // No plugin is registered on this engine, so the error code comes from the channel having
        // no handler, not from a plugin.
        const auto info = QCoro::waitFor(tk::PackageInfo(engine.messenger()).fromPlatform());
        QVERIFY(!info.ok());
        QCOMPARE(info.error().code, QStringLiteral("channel-not-implemented"));
    }
};

QTEST_GUILESS_MAIN(TestPackageInfo)
#include "tst_package_info.moc"

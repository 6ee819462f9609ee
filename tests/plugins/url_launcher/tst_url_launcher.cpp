/*
 * Checks the URL launcher plugin end to end: a tk::UrlLauncher sends launch requests through an
 * engine's messenger to the registered plugin, whose opener is replaced by a lambda that records
 * each URL and answers with m_openerAnswer. init() installs that opener before creating the engine
 * and registering the plugin, and cleanup() destroys the engine before removing the opener, so
 * each case starts with an empty record and a browser that succeeds.
 */
#include <tk/engine.h>
#include <tk/platform/url_launcher.h>
#include <url_launcher_plugin.h>

#include <QRegularExpression>
#include <QtTest>

namespace ch = tk::url_launcher_channel;

class TestUrlLauncher : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_opened.clear();
        m_openerAnswer = true;
        // The lambda captures this, which is why cleanup() removes it again after the engine is
        // gone.
        UrlLauncherPlugin::setOpenerForTesting([this](const QUrl &url) {
            m_opened << url;
            return m_openerAnswer;
        });
        m_engine = std::make_unique<tk::Engine>(nullptr);
        UrlLauncherPlugin::registerWithRegistrar(m_engine->registrarForPlugin(QStringLiteral("UrlLauncherPlugin")));
    }
    void cleanup()
    {
        m_engine.reset();
        UrlLauncherPlugin::setOpenerForTesting({});
    }

    void webPagesAreOpened_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("https") << QStringLiteral("https://www.quorvin.example/it/terms");
        QTest::newRow("http with port and query") << QStringLiteral("http://127.0.0.1:8686/en/download-qr?x=1");
        // Scheme matching must ignore case: this row expects the capitalised scheme to be accepted
        // and passed on.
        QTest::newRow("scheme in capitals") << QStringLiteral("HTTPS://www.quorvin.example/it/find");
    }
    void webPagesAreOpened()
    {
        QFETCH(QString, url);
        const auto result = QCoro::waitFor(tk::UrlLauncher(m_engine->messenger()).launch(url));
        QVERIFY(result.ok());
        QCOMPARE(m_opened.size(), 1);
        // The opener receives a parsed QUrl, so the comparison is against QUrl(url), not the raw
        // string.
        QCOMPARE(m_opened.first(), QUrl(url));
    }

    void everythingElseIsRefusedAndLogged_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("local file") << QStringLiteral("file:///etc/passwd");
        QTest::newRow("script") << QStringLiteral("javascript:alert(document.cookie)");
        QTest::newRow("mail") << QStringLiteral("mailto:staff@quorvin.example");
        QTest::newRow("custom scheme") << QStringLiteral("smb://server/share");
        QTest::newRow("no host") << QStringLiteral("https:///etc/passwd");
        QTest::newRow("relative") << QStringLiteral("/it/terms");
        QTest::newRow("empty") << QString();
        // Every row here must be refused before the opener is reached, including an empty string
        // and a URL that holds a line break.
        QTest::newRow("line break") << QStringLiteral("https://www.quorvin.example/\nx");
    }
    void everythingElseIsRefusedAndLogged()
    {
        QFETCH(QString, url);
        // The pattern accepts only a warning that starts with "Refused to open" and has no line
        // break, so the line-break row also checks that the URL is not logged raw.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refused to open [^\\n]*$")));
        const auto result = QCoro::waitFor(tk::UrlLauncher(m_engine->messenger()).launch(url));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().code, QString::fromLatin1(ch::kErrorRefused));
        QVERIFY(m_opened.isEmpty());
    }

    void aBrowserThatFailsIsReported()
    {
        // The URL is allowed, but the opener now reports failure, so the plugin must answer with
        // the launch-failed code and warn with "did not open".
        m_openerAnswer = false;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not open")));
        const auto result =
            QCoro::waitFor(tk::UrlLauncher(m_engine->messenger()).launch(QStringLiteral("https://www.quorvin.example/")));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().code, QString::fromLatin1(ch::kErrorLaunchFailed));
    }

private:
    std::unique_ptr<tk::Engine> m_engine;
    QList<QUrl> m_opened;
    bool m_openerAnswer = true;
};

QTEST_GUILESS_MAIN(TestUrlLauncher)
#include "tst_url_launcher.moc"

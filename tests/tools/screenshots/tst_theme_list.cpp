// What the screenshot programs read from --themes.

#include "theme_list.h"

#include <QtTest>

class TestThemeList : public QObject {
    Q_OBJECT
private slots:
    // The value names themes separated by commas, with spaces after a comma allowed; "both" stands
    // for light and then dark. The given order is kept, and a theme named twice counts once, at
    // its first place. A value with an unknown theme, with capitals, or naming no theme at all
    // gives no list.
    void themes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<std::optional<QStringList>>("themes");
        using Themes = std::optional<QStringList>;
        const QString light = QStringLiteral("light");
        const QString dark = QStringLiteral("dark");
        QTest::newRow("light") << "light" << Themes(QStringList{light});
        QTest::newRow("dark") << "dark" << Themes(QStringList{dark});
        QTest::newRow("both") << "both" << Themes(QStringList{light, dark});
        QTest::newRow("listed") << "light,dark" << Themes(QStringList{light, dark});
        QTest::newRow("listed the other way") << "dark, light" << Themes(QStringList{dark, light});
        QTest::newRow("each once") << "dark,both,light" << Themes(QStringList{dark, light});
        QTest::newRow("another theme") << "light,sepia" << Themes();
        QTest::newRow("none") << "," << Themes();
        QTest::newRow("capitals") << "Dark" << Themes();
    }
    void themes()
    {
        QFETCH(QString, value);
        QFETCH(std::optional<QStringList>, themes);
        QCOMPARE(screenshots::themeList(value), themes);
    }
};

// Only parsing is tested, so no application object is created.
QTEST_APPLESS_MAIN(TestThemeList)
#include "tst_theme_list.moc"

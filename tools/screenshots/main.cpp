// qrv-screenshots: renders every scene of tools/screenshots/scenes/ for each language and theme
// asked for into <out>/<language>/<light|dark>/<scene>.png, from a fresh console in this process
// (the development back end, the host's plugins, the application's own start-up) on a manual
// clock, so that the same source gives the same pictures.

#include "scene.h"
#include "text_check.h"
#include "theme_list.h"

#include "localization/app_localization.h"
#include "main_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// Splits on commas and trims each piece, so "en, it" gives en and it.
QStringList splitList(const QString &text)
{
    QStringList items;
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        items << item.trimmed();
    return items;
}

// The ten languages of the console (the tables registered without a country).
QStringList allLanguages()
{
    // Keeps each table name without an underscore, in the order keys() gives them.
    QStringList codes;
    for (const auto &[name, table] : AppLocalization().keys())
        if (!name.contains(QLatin1Char('_')))
            codes << name;
    return codes;
}

// An empty filter takes every scene; with * or ? the pattern must match the whole name ("login*"
// only names starting with login), otherwise any name containing the text matches.
bool matches(const QString &name, const QString &filter)
{
    if (filter.isEmpty())
        return true;
    if (filter.contains(QLatin1Char('*')) || filter.contains(QLatin1Char('?')))
        return QRegularExpression(QRegularExpression::wildcardToRegularExpression(filter)).match(name).hasMatch();
    return name.contains(filter);
}

} // namespace

int main(int argc, char *argv[])
{
    // Offscreen, and never near the user's key store: signed-in members last for one picture.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The session bus points at a socket path that does not exist, so no D-Bus service can be
    // reached.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qrv-screenshots");
    // Silences Qt's Bluetooth logging categories.
    qputenv("QT_LOGGING_RULES", "qt.bluetooth*=false");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qrv-screenshots"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Pictures of the console's screens"));
    parser.addHelpOption();
    QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder for the pictures."), QStringLiteral("dir"),
                                 QDir::temp().filePath(QStringLiteral("quorvin-screenshots")));
    QCommandLineOption languagesOption(QStringLiteral("languages"),
                                       QStringLiteral("Language codes, comma-separated, or \"all\"."),
                                       QStringLiteral("codes"), QStringLiteral("en,it"));
    QCommandLineOption themesOption(QStringLiteral("themes"), screenshots::kThemesHelp, QStringLiteral("themes"),
                                    QStringLiteral("both"));
    QCommandLineOption sceneOption(QStringLiteral("scene"),
                                   QStringLiteral("Only scenes whose name contains this text (or matches a * pattern)."),
                                   QStringLiteral("filter"));
    QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("Lists the scenes and ends."));
    QCommandLineOption checkOption(QStringLiteral("check"),
                                   QStringLiteral("Also checks every picture's texts: each that does not fit its box, "
                                                  "and each translation key shown, is reported, and the run fails; "
                                                  "texts cut with an ellipsis are listed."));
    parser.addOptions({outOption, languagesOption, themesOption, sceneOption, listOption, checkOption});
    parser.process(application);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // --list prints the sorted names and returns before anything is rendered, ignoring the other
    // options.
    if (parser.isSet(listOption)) {
        for (const screenshots::Scene &scene : screenshots::scenes())
            out << scene.name << "\n";
        return 0;
    }

    QStringList languages = splitList(parser.value(languagesOption));
    // "all" expands only when it is the sole item; "all,de" is taken as two language codes.
    if (languages == QStringList{QStringLiteral("all")})
        languages = allLanguages();
    const std::optional<QStringList> themeNames = screenshots::themeList(parser.value(themesOption));
    if (!themeNames) {
        err << "qrv-screenshots: --themes " << parser.value(themesOption) << ": " << screenshots::kThemesHelp << "\n";
        return 2;
    }
    // Any name other than "dark" becomes Light; themeList decides which names get this far.
    QList<tk::ThemeMode> themes;
    for (const QString &theme : *themeNames)
        themes << (theme == QLatin1String("dark") ? tk::ThemeMode::Dark : tk::ThemeMode::Light);
    const QString outDir = QDir(parser.value(outOption)).absolutePath();
    const QString filter = parser.value(sceneOption);
    const bool check = parser.isSet(checkOption);
    // The key set is built once and only when --check asks for it.
    const QSet<QString> keys = check ? screenshots::translationKeys() : QSet<QString>();

    int pictures = 0;
    QStringList failed;
    // Order is scene, then language, then theme; each picture gets its own AppHarness, so no state
    // carries from one picture to the next.
    for (const screenshots::Scene &scene : screenshots::scenes()) {
        if (!matches(scene.name, filter))
            continue;
        for (const QString &language : languages) {
            for (const tk::ThemeMode theme : themes) {
                const QString themeName = theme == tk::ThemeMode::Dark ? QStringLiteral("dark") : QStringLiteral("light");
                const QString label = QStringLiteral("%1/%2/%3").arg(language, themeName, scene.name);
                harness::AppHarness app;
                if (scene.prepare)
                    scene.prepare(app);
                // A start or show that fails is recorded and the run goes on with the next
                // picture; no file is written for it.
                if (!app.startAt(scene.route, {.language = language, .theme = theme, .staff = scene.staff})) {
                    failed << label + QStringLiteral(": ") + app.failure();
                    continue;
                }
                if (scene.show && !scene.show(app)) {
                    failed << label + QStringLiteral(": the scene did not reach its state (route ") + app.currentRoute()
                            + QStringLiteral(")");
                    continue;
                }
                // Runs the manual clock for the scene's settle time so that animations finish
                // before rendering.
                app.advance(scene.settle);
                if (check) {
                    for (const screenshots::TextFinding &finding : screenshots::checkTexts(&app.window(), keys)) {
                        const QString line = label + QStringLiteral(": ") + screenshots::describe(finding);
                        // Elided texts go to stdout as notes; every other finding is recorded as a
                        // failure, but the picture is still written.
                        if (finding.kind == screenshots::TextFinding::Kind::Elided)
                            out << line << "\n"; // a note: texts cut on purpose
                        else
                            failed << line;
                    }
                }
                const QString dir = QDir(outDir).filePath(language + QLatin1Char('/') + themeName);
                QDir().mkpath(dir);
                const QString file = QDir(dir).filePath(scene.name + QStringLiteral(".png"));
                if (!app.render().save(file)) {
                    failed << label + QStringLiteral(": cannot write ") + file;
                    continue;
                }
                ++pictures;
                out << file << "\n";
                // Flushed per picture so progress shows while long runs go on.
                out.flush();
            }
        }
    }
    // Failures are reported together at the end, and any of them makes the exit status 1.
    for (const QString &failure : failed)
        err << "qrv-screenshots: " << failure << "\n";
    out << pictures << " pictures in " << outDir << "\n";
    return failed.isEmpty() ? 0 : 1;
}

// qrv-contact-sheets: lays the pictures of qrv-screenshots side by side, one sheet per scene and
// theme, every language of the folder in a grid with its code above it, so that a scene can be
// compared across languages at a glance: <dir>/sheets/<theme>/<scene>.png (with --rows, as many
// sheets as it takes: <scene>.png, <scene>-2.png, ...).
//
//   qrv-contact-sheets <dir> [--out sheets-dir] [--languages ar,de,...] [--themes light|dark|both]
//                      [--scale 0.5] [--columns 2] [--rows n] [--crop x,y,w,h]
//
// --crop shows only that part of each picture (in the picture's pixels), for comparing one region
// of a screen across every language.

#include "theme_list.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <map>

namespace {

// Height in pixels of the strip above each tile that holds its language code and theme; kGap is
// the grey margin between tiles and around the sheet's edge.
constexpr int kLabelHeight = 22;
constexpr int kGap = 6;

// Splits on commas and trims each piece, so "ar, de" gives ar and de; empty input gives an empty
// list, which main reads as "every folder" for languages and as an invalid crop.
QStringList splitList(const QString &text)
{
    QStringList items;
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        items << item.trimmed();
    return items;
}

QImage sheet(const QString &dir, const QStringList &languages, const QString &theme, const QString &scene, double scale,
             int columns, const QRect &crop)
{
    // Each tile is the crop scaled: the default 1280×720 crop at 0.5 gives 640×360 tiles.
    const QSize tile(int(crop.width() * scale), int(crop.height() * scale));
    // Rows round up: five languages in two columns take three rows, so the sheet is 2·640+3·6 =
    // 1298 wide and 3·(360+22)+4·6 = 1170 high.
    const int rows = int((languages.size() + columns - 1) / columns);
    QImage image(columns * tile.width() + (columns + 1) * kGap,
                 rows * (tile.height() + kLabelHeight) + (rows + 1) * kGap, QImage::Format_RGB32);
    image.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font = painter.font();
    font.setPixelSize(15);
    font.setBold(true);
    painter.setFont(font);
    // Language i goes to column i % columns and row i / columns, so with two columns the fourth
    // language (i = 3) sits at column 1, row 1.
    for (qsizetype i = 0; i < languages.size(); ++i) {
        const int x = kGap + int(i % columns) * (tile.width() + kGap);
        const int y = kGap + int(i / columns) * (tile.height() + kLabelHeight + kGap);
        painter.setPen(Qt::white);
        painter.drawText(QRect(x, y, tile.width(), kLabelHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         languages.at(i) + QLatin1Char(' ') + theme);
        // Reads <dir>/<language>/<theme>/<scene>.png, the layout qrv-screenshots writes.
        const QImage picture(QDir(dir).filePath(languages.at(i) + QLatin1Char('/') + theme + QLatin1Char('/') + scene
                                                + QStringLiteral(".png")));
        const QRect target(x, y + kLabelHeight, tile.width(), tile.height());
        // A language without this scene gets a black tile, so the grid keeps its positions;
        // otherwise only the crop rectangle of the picture is scaled into the tile.
        if (picture.isNull())
            painter.fillRect(target, Qt::black);
        else
            painter.drawImage(target, picture, crop);
    }
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    // Only set when unset, so a caller can still choose another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Contact sheets of the console's pictures"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("dir"), QStringLiteral("The folder qrv-screenshots wrote."));
    QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder for the sheets (default: <dir>/sheets)."),
                                 QStringLiteral("dir"));
    parser.addOption(outOption);
    QCommandLineOption languagesOption(QStringLiteral("languages"),
                                       QStringLiteral("Language codes, comma-separated (default: every folder)."),
                                       QStringLiteral("codes"));
    QCommandLineOption themesOption(QStringLiteral("themes"), screenshots::kThemesHelp, QStringLiteral("themes"),
                                    QStringLiteral("both"));
    QCommandLineOption scaleOption(QStringLiteral("scale"), QStringLiteral("Size of a picture on the sheet."),
                                   QStringLiteral("factor"), QStringLiteral("0.5"));
    QCommandLineOption columnsOption(QStringLiteral("columns"), QStringLiteral("Pictures side by side."),
                                     QStringLiteral("count"), QStringLiteral("2"));
    QCommandLineOption rowsOption(QStringLiteral("rows"), QStringLiteral("Rows of pictures on one sheet (default: all)."),
                                  QStringLiteral("count"), QStringLiteral("0"));
    QCommandLineOption cropOption(QStringLiteral("crop"), QStringLiteral("Only this part of each picture."),
                                  QStringLiteral("x,y,w,h"), QStringLiteral("0,0,1280,720"));
    parser.addOptions({languagesOption, themesOption, scaleOption, columnsOption, rowsOption, cropOption});
    parser.process(application);
    QTextStream out(stdout);
    // Exactly one folder must be given; anything else shows the help and exits with 2.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    const QString dir = parser.positionalArguments().constFirst();
    QStringList languages = splitList(parser.value(languagesOption));
    // Without --languages, every subfolder in name order is taken, except "sheets", the default
    // output folder, which would otherwise be read as a language.
    if (languages.isEmpty()) {
        for (const QString &entry : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            if (entry != QLatin1String("sheets"))
                languages << entry;
    }
    const double scale = parser.value(scaleOption).toDouble();
    const int columns = parser.value(columnsOption).toInt();
    const int rows = parser.value(rowsOption).toInt();
    // The crop needs exactly four numbers; any other count gives an empty QRect, and a zero width
    // or height from an unreadable number makes it empty too, both rejected below.
    const QStringList cropParts = splitList(parser.value(cropOption));
    const QRect crop = cropParts.size() == 4 ? QRect(cropParts[0].toInt(), cropParts[1].toInt(), cropParts[2].toInt(),
                                                     cropParts[3].toInt())
                                             : QRect();
    const std::optional<QStringList> themes = screenshots::themeList(parser.value(themesOption));
    if (languages.isEmpty() || !themes || scale <= 0 || columns < 1 || rows < 0 || crop.isEmpty())
        parser.showHelp(2);
    // Languages per sheet: with --rows 2 and two columns, ten languages fill 4, 4 and 2 tiles on
    // three sheets; --rows 0 puts them all on one.
    const qsizetype perSheet = rows > 0 ? qsizetype(rows) * columns : languages.size();

    int sheets = 0;
    for (const QString &theme : *themes) {
        // Every scene that any language has in this theme.
        std::map<QString, bool> scenes;
        for (const QString &language : std::as_const(languages))
            for (const QString &file :
                 QDir(QDir(dir).filePath(language + QLatin1Char('/') + theme)).entryList({QStringLiteral("*.png")}))
                scenes[file.chopped(4)] = true;
        // Sheets go to --out or <dir>/sheets, one subfolder per theme, created as needed.
        const QString target = QDir(parser.isSet(outOption) ? parser.value(outOption) : QDir(dir).filePath(QStringLiteral("sheets")))
                                       .filePath(theme);
        QDir().mkpath(target);
        for (const auto &[scene, _] : scenes) {
            for (qsizetype first = 0; first < languages.size(); first += perSheet) {
                // The first sheet keeps the scene's name; with four per sheet, the one starting at
                // language 4 is <scene>-2 and at 8 <scene>-3.
                const QString name = first == 0 ? scene : scene + QStringLiteral("-%1").arg(first / perSheet + 1);
                const QString file = QDir(target).filePath(name + QStringLiteral(".png"));
                // The first sheet that cannot be saved ends the run with 1; sheets already written
                // stay.
                if (!sheet(dir, languages.mid(first, perSheet), theme, scene, scale, columns, crop).save(file)) {
                    QTextStream(stderr) << "qrv-contact-sheets: cannot write " << file << "\n";
                    return 1;
                }
                out << file << "\n";
                ++sheets;
            }
        }
    }
    // Counts sheets over every theme and scene.
    out << sheets << " sheets\n";
    return 0;
}

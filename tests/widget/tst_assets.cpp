/*
 * Checks the application's bundled assets. PNG pictures must read through AssetImage without Qt's
 * image-format plugins, and every embedded picture must equal its file. Every icon of the mapping
 * table, every named file and both Lottie animations must draw visible pixels. The QR code must be
 * one path of whole modules, and the app's fonts must resolve and hold the listed icon glyphs.
 * opaquePixels is the shared measure of "draws something".
 */
#include "core/widgets/lottie_view.h"
#include "default_values/event_category_list.h"
#include "kit_shell.h"
#include "default_values/plans_list.h"
#include "theme/app_fonts.h"
#include "widget/asset_image.h"
#include "widget/embedded_pictures.h"
#include "widget/icon_cache.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

#include <link.h>


// The bundle holds every file the screens name, and each draws something.
class TestAssets : public QObject {
    Q_OBJECT

    static int opaquePixels(const QImage &image)
    {
        // Counts pixels whose alpha is above zero, so even a faint stroke counts.
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) > 0;
        return count;
    }

private slots:
    // The bundle's PNG pictures are shown without Qt's image reader, which would look through
    // every image-format plugin of the system first (reading each one's metadata) or even load
    // one. First in this test, before anything else could have looked: the search runs once.
    void pngPicturesLookAtNoImageFormatPlugin()
    {
        // Static because the message handler is a plain function pointer, so its lambda cannot
        // capture.
        static QStringList looked;
        // Turns on the plugin loader's debug messages, so a search of the image-format plugins
        // shows up as messages naming them.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.core.plugin.factoryloader.debug=true"));
        // The previous handler is kept so it can be put back once the reads are done.
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            if (text.contains(QLatin1String("imageformats")))
                looked << text;
        });
        // Both relative and resource paths are read; an empty size skips the size check.
        const std::initializer_list<std::pair<const char *, QSize>> pictures{
            {"assets/svg/badges/android/google-play-badge_EN.png", {325, 100}},
            {"assets/svg/badges/android/google-play-badge_AR.png", {325, 100}},
            {"assets/svg/badges/android/google-play-badge_JAP.png", {325, 100}},
            {"assets/images/eventi_v02.png", {}},
            {":/assets/images/pattern-eventi_v02-fixed.png", {}},
        };
        for (const auto &[asset, size] : pictures) {
            const QImage image = AssetImage::readPng(QString::fromLatin1(asset));
            QVERIFY2(!image.isNull(), asset);
            if (size.isValid())
                QCOMPARE(image.size(), size);
        }
        // Restored before the checks below, so a failing QVERIFY, which returns at once, leaves
        // neither the handler nor the rules behind.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY2(looked.isEmpty(), qPrintable(looked.join(QStringLiteral("\n"))));
        QStringList plugins;
        // Walks the shared objects loaded in the process. Any object from an imageformats
        // directory means a plugin was loaded even if no message said so. Returning 0 continues
        // the walk.
        dl_iterate_phdr(
            [](dl_phdr_info *info, size_t, void *out) {
                const QString name = QString::fromLocal8Bit(info->dlpi_name);
                if (name.contains(QLatin1String("/imageformats/")))
                    static_cast<QStringList *>(out)->append(name);
                return 0;
            },
            &plugins);
        QVERIFY2(plugins.isEmpty(), qPrintable(plugins.join(QStringLiteral(", "))));
    }

    // Every PNG file of the bundle is embedded, pixel for pixel what Qt's reader makes of it; a
    // path that is not in the bundle still reads through the reader.
    void embeddedPicturesMatchTheirFiles()
    {
        int checked = 0;
        // Every PNG under the resource assets, in all subdirectories.
        QDirIterator files(QStringLiteral(":/assets"), {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // The format is given, so the reader does not have to detect it.
            QImageReader reader(path, QByteArrayLiteral("png"));
            // Converted to premultiplied ARGB32 before the comparison with the embedded picture.
            const QImage expected = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(!expected.isNull(), qPrintable(path));
            // Embedded pictures are looked up by the path below ":/assets/", so
            // ":/assets/images/x.png" is looked up as "images/x.png".
            const QImage embedded = embeddedPicture(QStringView(path).sliced(QStringLiteral(":/assets/").size()));
            QVERIFY2(!embedded.isNull(), qPrintable(path));
            QCOMPARE(embedded, expected);
            ++checked;
        }
        // Keeps an empty walk from passing without checking anything.
        QVERIFY(checked > 0);
        // A path that is not in the table gives a null image.
        QVERIFY(embeddedPicture(u"svg/badges/android/none.png").isNull());

        QTemporaryDir folder;
        // A 3×2 half-transparent picture written to a temporary folder must come back unchanged,
        // non-premultiplied, through the reader.
        QImage drawn(3, 2, QImage::Format_ARGB32);
        drawn.fill(QColor(10, 20, 30, 128));
        const QString file = folder.filePath(QStringLiteral("outside.png"));
        QVERIFY(drawn.save(file, "PNG"));
        QCOMPARE(AssetImage::readPng(file).convertToFormat(QImage::Format_ARGB32), drawn);
    }

    // Each name the screens may pass must be in the mapping table, and each table entry must
    // render at 24 pixels with more than 20 visible pixels.
    void mappedIconsRender()
    {
        // Every line of the mapping table, the names the screens pass, and the category list.
        QFile map(QStringLiteral(QRV_SOURCE_DIR "/app/assets/icons.map"));
        QVERIFY(map.open(QIODevice::ReadOnly));
        QStringList names;
        for (const QByteArray &raw : map.readAll().split('\n')) {
            // Text after '#' is a comment, and blank lines are skipped.
            const QString line = QString::fromUtf8(raw).section(QLatin1Char('#'), 0, 0).trimmed();
            // The name is the first whitespace-separated field without its last four characters,
            // so "a/b.svg" gives "a/b".
            if (!line.isEmpty())
                names << line.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0).chopped(4);
        }
        for (const PremiumPlan &plan : PlansList::plans())
            QVERIFY2(names.contains(plan.icon), qPrintable(plan.icon));
        // Category files are listed without their folder, so the folder is prepended and the last
        // four characters are dropped in the same way.
        for (const QString &file : EventCategoryList::list())
            QVERIFY2(names.contains(QStringLiteral("event_category/") + file.chopped(4)), qPrintable(file));
        // A floor on the count, so a table that lost lines fails even if every remaining line
        // renders.
        QVERIFY(names.size() >= 126);
        for (const QString &name : names) {
            const QPixmap pixmap = IconCache::pixmap(name, 24, Qt::black);
            QVERIFY2(!pixmap.isNull(), qPrintable(name));
            QVERIFY2(opaquePixels(pixmap.toImage()) > 20, qPrintable(name));
        }
    }

    void namedFilesExist_data()
    {
        // Paths below ":/assets/"; each row is named after its path.
        QTest::addColumn<QString>("path");
        for (const char *path :
             {"svg/love-on.svg", "svg/logo-bar.svg", "svg/logo-bar-white.svg", "svg/logo_share_QV_red.svg",
              "svg/logo-icon.svg", "svg/logo-icon-white.svg", "svg/qr-code.svg", "svg/idiomi/ar.svg",
              "svg/idiomi/de.svg", "svg/idiomi/en.svg", "svg/idiomi/es.svg", "svg/idiomi/fr.svg", "svg/idiomi/it.svg",
              "svg/idiomi/ja.svg", "svg/idiomi/pt.svg", "svg/idiomi/ru.svg", "svg/idiomi/zh.svg",
              "svg/badges/android/google-play-badge_AR.png", "svg/badges/android/google-play-badge_EN.png",
              "svg/badges/android/google-play-badge_JAP.png", "svg/badges/android/google-play-badge_ITA.svg",
              "svg/badges/ios/Download_on_the_App_Store_Badge_US-UK_RGB_blk_092917.svg",
              "svg/badges/ios/Download_on_the_App_Store_Badge_PTPT_RGB_blk_100317.svg",
              "images/pattern-eventi_v02-fixed.png", "images/eventi_v02.png"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }
    void namedFilesExist()
    {
        QFETCH(QString, path);
        const QString resource = QStringLiteral(":/assets/") + path;
        QVERIFY(QFile::exists(resource));
        QImage image;
        // A PNG loads as an image. Anything else is taken as SVG and rendered into a transparent
        // 64×64 image, so an empty drawing leaves no opaque pixel.
        if (path.endsWith(QLatin1String(".png"))) {
            QVERIFY(image.load(resource));
        } else {
            QSvgRenderer renderer(resource);
            QVERIFY(renderer.isValid());
            image = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter);
        }
        QVERIFY(opaquePixels(image) > 0);
    }

    void lottieAnimationsPlay_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("gray") << QStringLiteral(":/assets/images/lottie/robot_binocular_gray_new.json");
        QTest::newRow("gold") << QStringLiteral(":/assets/images/lottie/robot_binocular_gold_new.json");
    }
    void lottieAnimationsPlay()
    {
        QFETCH(QString, path);
        // Under the scoped manual clock, time passes only when advance is called, so the frames
        // reached are the same on every run.
        tk::ManualClock clock;
        tk::ScopedClock scoped(clock);
        LottieView view(path, QSize(120, 120));
        QVERIFY(view.isValid());
        QVERIFY(view.frameCount() > 1);
        const QImage first = view.grab().toImage();
        // After 750 ms the animation must have left frame 0, and the later grab must differ from
        // the first.
        clock.advance(tk::milliseconds(750));
        QVERIFY(view.currentFrame() > 0);
        const QImage later = view.grab().toImage();
        QVERIFY(opaquePixels(first) > 500);
        QVERIFY(first != later); // it moves
        // The first frame is saved to the widget output folder, named after the animation file.
        QVERIFY(first.save(kittest::outputDir(QStringLiteral("widget")) + QStringLiteral("/lottie-")
                           + QFileInfo(path).baseName() + QStringLiteral(".png")));
    }

    void qrCodeIsOnePath()
    {
        QFile file(QStringLiteral(":/assets/svg/qr-code.svg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray svg = file.readAll();
        // Counts the occurrences of "<path" in the text, so there must be exactly one path
        // element.
        QCOMPARE(svg.count("<path"), 1);
        // Whole modules: drawn at one pixel per module, every pixel is black or white.
        QSvgRenderer renderer(svg);
        // Drawn at the SVG's own default size.
        QImage image(renderer.defaultSize(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                // The image starts transparent and qRgb is opaque, so this also requires every
                // pixel to be covered.
                QVERIFY(px == qRgb(0, 0, 0) || px == qRgb(255, 255, 255));
                dark += px == qRgb(0, 0, 0);
            }
        // More than a quarter of the pixels must be dark.
        QVERIFY(dark > image.width() * image.height() / 4);
    }

    void fontsAndGlyphs()
    {
        // The fonts are loaded first; Lato must then resolve as itself, not as a substitute.
        AppFonts::ensureLoaded();
        QVERIFY(AppFonts::hasLato());
        QCOMPARE(QFontInfo(QFont(QStringLiteral("Lato"))).family(), QStringLiteral("Lato"));
        const QFontMetricsF metrics(AppFonts::solidIconFont(20));
        // Each listed code point must be in the solid icon font at 20 pixels, and a failure prints
        // the missing one in hexadecimal.
        for (char32_t code : {0xF007, 0xF002, 0xF00D, 0xF141, 0xF053, 0xF071, 0xF00C, 0xF0C0, 0xF013, 0xF024, 0xF2F5,
                              0xE595})
            QVERIFY2(metrics.inFontUcs4(uint(code)), qPrintable(QString::number(uint(code), 16)));
    }
};

// Widgets and pixmaps need a QApplication.
QTEST_MAIN(TestAssets)
#include "tst_assets.moc"

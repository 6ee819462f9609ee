#include "theme/app_fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFonts, "qrv.fonts")

namespace {
struct Loaded {
    bool lato = false;
    QString iconFamily;
};

Loaded load()
{
    Loaded result;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return result;
    for (const char *name : {"Lato-Regular", "Lato-Italic", "Lato-Medium", "Lato-Semibold", "Lato-Bold",
                             "Lato-BoldItalic", "Lato-Black"}) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/%1.ttf").arg(QLatin1String(name)));
        if (id < 0)
            qCWarning(lcFonts) << "cannot load" << name;
        else
            result.lato = true;
    }
    const int solid = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/fa-solid-900.ttf"));
    if (solid >= 0 && !QFontDatabase::applicationFontFamilies(solid).isEmpty())
        result.iconFamily = QFontDatabase::applicationFontFamilies(solid).constFirst();
    else
        qCWarning(lcFonts) << "cannot load the icon font";
    return result;
}

const Loaded &loaded()
{
    static const Loaded fonts = load();
    return fonts;
}
} // namespace

void AppFonts::ensureLoaded()
{
    (void)loaded();
}

bool AppFonts::hasLato()
{
    return loaded().lato;
}

QFont AppFonts::solidIconFont(double pixelSize)
{
    QFont font(loaded().iconFamily);
    font.setStyleName(QStringLiteral("Solid"));
    font.setWeight(QFont::Black);
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

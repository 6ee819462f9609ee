#include "theme/app_fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFonts, "qrv.fonts")

namespace {

bool hasGui() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }

// Lato for the text styles. A system that has Lato installed already knows its faces (the font
// configuration has read them once, for every program): registering the bundled copies as well
// would parse some 4.7 MB of font files at every start and keep them in memory. Without an
// installed Lato, the bundled copies are registered.
bool loadLato()
{
    if (!hasGui())
        return false;
    if (QFontDatabase::hasFamily(QStringLiteral("Lato")))
        return true;
    bool loaded = false;
    for (const char *name : {"Lato-Regular", "Lato-Italic", "Lato-Medium", "Lato-Semibold", "Lato-Bold",
                             "Lato-BoldItalic", "Lato-Black"}) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/%1.ttf").arg(QLatin1String(name)));
        if (id < 0)
            qCWarning(lcFonts) << "cannot load" << name;
        else
            loaded = true;
    }
    return loaded;
}

bool lato()
{
    static const bool loaded = loadLato();
    return loaded;
}

// The icon font, registered when the first glyph is drawn.
QString iconFamily()
{
    static const QString family = [] {
        if (!hasGui())
            return QString();
        const int solid = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/fa-solid-900.ttf"));
        const QStringList families = solid >= 0 ? QFontDatabase::applicationFontFamilies(solid) : QStringList();
        if (families.isEmpty()) {
            qCWarning(lcFonts) << "cannot load the icon font";
            return QString();
        }
        return families.constFirst();
    }();
    return family;
}

} // namespace

void AppFonts::ensureLoaded()
{
    (void)lato();
}

bool AppFonts::hasLato()
{
    return lato();
}

QFont AppFonts::solidIconFont(double pixelSize)
{
    QFont font(iconFamily());
    font.setStyleName(QStringLiteral("Solid"));
    font.setWeight(QFont::Black);
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

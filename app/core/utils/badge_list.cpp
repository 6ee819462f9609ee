/*
 * Builds the fixed table of app-store badges, one record per locale, through a helper that turns
 * the literal codes and file names into text and picks the drawn size from the image kind.
 */
#include "core/utils/badge_list.h"

namespace {

// PNG Google Play badges get a width of 162.5 and SVG ones 65.0, with a height of 50 for both, so
// the English record is 162.5 × 50 and the German one 65 × 50.
CustomBadge badge(const char *language, const char *country, const char *android, const char *ios, bool png)
{
    return CustomBadge{BadgeLocale{QString::fromLatin1(language), QString::fromLatin1(country)},
                       QString::fromLatin1(android),
                       QString::fromLatin1(ios),
                       png ? 162.5 : 65.0,
                       50.0,
                       png};
}

} // namespace

// The list keeps the order written here, and each code and file name is stored exactly as given.
BadgeStore::BadgeStore()
    : m_badges{
        badge("ar", "AR", "google-play-badge_AR.png", "Download_on_the_App_Store_Badge_AR_RGB_blk_102417.svg", true),
        badge("de", "DE", "google-play-badge_DE.svg", "Download_on_the_App_Store_Badge_DE_RGB_blk_092917.svg", false),
        badge("en", "US", "google-play-badge_EN.png", "Download_on_the_App_Store_Badge_US-UK_RGB_blk_092917.svg", true),
        badge("es", "ES", "google-play-badge_ESP.svg", "Download_on_the_App_Store_Badge_ES_RGB_blk_100217.svg", false),
        badge("fr", "FR", "google-play-badge_FR.svg", "Download_on_the_App_Store_Badge_FR_RGB_blk_100517.svg", false),
        badge("it", "IT", "google-play-badge_ITA.svg", "Download_on_the_App_Store_Badge_IT_RGB_blk_100317.svg", false),
        badge("ja", "JA", "google-play-badge_JAP.png", "Download_on_the_App_Store_Badge_JP_RGB_blk_100317.svg", true),
        badge("pt", "PT", "google-play-badge_POR.svg", "Download_on_the_App_Store_Badge_PTPT_RGB_blk_100317.svg", false),
        badge("ru", "RU", "google-play-badge_RU.svg", "Download_on_the_App_Store_Badge_RU_RGB_blk_100317.svg", false),
        badge("zh", "CN", "google-play-badge_CHI.svg", "Download_on_the_App_Store_Badge_CNSC_RGB_blk_092917.svg", false),
    }
{
}

/*
 * Registers each screen under its route path by pairing the path constants from AppRoutesOfficial
 * with factories that build a new screen object every time they are called.
 */
#include "app_routes.h"

#include "core/widgets/custom_splashscreen.h"
#include "features/event/views/event_screen.h"
#include "features/home/views/home_screen.h"
#include "features/login/views/login_screen.h"
#include "features/report/views/readmission_user_screen.h"
#include "features/upgrader/upgrader_screen.h"

const QList<tk::RouteDefinition> &AppRoutesOfficial::pages()
{
    // This is a function-local static, so the list is built once on the first call and every later
    // call shares it.
    static const QList<tk::RouteDefinition> routes{
        {loginScreen, [] { return new LoginScreen; }},
        {homeScreen, [] { return new HomeScreen; }},
        {eventScreen, [] { return new EventScreen; }},
        {customSplashScreen, [] { return new CustomSplashScreen; }},
        {upgraderScreen, [] { return new UpgraderScreen; }},
        {readmissionUserScreen, [] { return new ReadmissionUserScreen; }},
    };
    return routes;
}

// The home shell: the side bar of a staff member, a promoter and a business account, and the
// sign-out confirmation.

#include "scene.h"

namespace {

screenshots::Scene homeOf(const QString &name, harness::Staff staff)
{
    return {
        .name = name,
        .staff = staff,
        .route = QStringLiteral("/home_screen"),
    };
}

} // namespace

QRV_SCENE(home, {homeOf(QStringLiteral("home"), harness::Staff::complete)})
QRV_SCENE(home_promoter, {homeOf(QStringLiteral("home-promoter"), harness::Staff::promoter)})
QRV_SCENE(home_business, {homeOf(QStringLiteral("home-business"), harness::Staff::business)})

QRV_SCENE(home_sign_out, {
    .name = "home-sign-out",
    .staff = harness::Staff::complete,
    .route = "/home_screen",
    .show =
        [](harness::AppHarness &app) {
            app.settle();
            app.click(app.find(QStringLiteral("menu-bars.logout")));
            return app.find(QStringLiteral("modalStandard")) != nullptr;
        },
})

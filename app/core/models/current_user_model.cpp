/*
 * Builds the signed-in member's profile from a JSON object and works out the plan in force.
 * fromJson keeps a few fields. The calls whose results are dropped only check a field's kind, so a
 * badly formed field that is never kept can still fail the whole parse. currentSubscription reads
 * tk::Clock, so the same record can give a different plan later on. hasBusinessFeaturesAccess
 * builds on it.
 */
#include "core/models/current_user_model.h"

#include "core/models/notification_pref_model.h"
#include "core/models/user_email_model.h"
#include "core/models/user_phone_model.h"

#include <tk/clock.h>

CurrentUser CurrentUser::fromJson(const Json &object, const QString &path)
{
    const JsonObjectReader r(object, path);
    CurrentUser user;
    user.m_id = r.integer("id");
    r.validate("username", JsonKind::Text);
    user.m_name = r.optionalText("name");
    user.m_surname = r.optionalText("surname");
    user.m_birthDay = r.optionalDateText("birth_day");
    r.validate("is_delayed_love", JsonKind::Integer);
    r.validate("locale", JsonKind::Text);
    r.validate("bio", JsonKind::Text);
    r.validate("rating", JsonKind::Integer);
    r.validate("country_id", JsonKind::Integer);
    user.m_gender = r.optionalInteger("gender");
    r.validate("device_token", JsonKind::Text);
    r.validate("registration_status", JsonKind::Integer);
    user.m_subscriptionType = r.optionalInteger("subscription_type");
    r.validate("contact_list_version", JsonKind::Integer);
    r.parseList<CustomEmail>("emails", false); // validated only
    // Phones, like emails, are parsed only for their checks, and the list is dropped.
    r.parseList<CustomPhone>("phones", false);
    r.validate("created_at", JsonKind::DateText);
    r.validate("updated_at", JsonKind::DateText);
    r.validate("deleted_at", JsonKind::DateText);
    user.m_suspendedAt = r.optionalDateText("suspended_at");
    user.m_subscriptionExpireAt = r.optionalDateText("subscription_expire_at");
    r.validate("privacy_date", JsonKind::DateText);
    r.validate("api_token_created_time", JsonKind::DateText);
    // Media is optional. When it is present, the picture is the first item whose collection is
    // profile_picture, or none if no item names that collection.
    if (const Json *media = r.optionalList("media")) {
        user.m_profilePicture = CustomMedia::firstOf(r, *media, "profile_picture");
        CustomMedia::itemsOf(r, *media, "profile_covers"); // parsed for validation only
    }
    r.validate("age", JsonKind::Integer);
    r.validate("user_score", JsonKind::Integer);
    // The preferences are parsed so that a malformed object fails the profile, but the resulting
    // model is discarded.
    if (const auto preferences = r.optionalObject("notification_preferences"))
        NotificationsPreferencesModel::fromJson(preferences->json(), preferences->path());
    user.m_isStaff = r.integerFlag("is_staff");
    user.m_isPromoter = r.integerFlag("is_promoter");
    return user;
}

Subscription CurrentUser::currentSubscription() const
{
    // An expiry strictly before now gives base whatever the type, so type 3 that expired yesterday
    // gives base. With no expiry date, the type alone decides.
    if (m_subscriptionExpireAt && *m_subscriptionExpireAt < tk::Clock::current().now())
        return Subscription::base;
    // A missing type counts as 0 and gives base. Types 1 and 2 give premium, 3 and 4 give
    // business, and any other value gives base.
    switch (m_subscriptionType.value_or(0)) {
    case 1:
    case 2:
        return Subscription::premium;
    case 3:
    case 4:
        return Subscription::business;
    default:
        return Subscription::base;
    }
}

bool CurrentUser::hasBusinessFeaturesAccess() const
{
    // The staff or promoter flag grants access even on a base or expired plan.
    return currentSubscription() == Subscription::business || m_isStaff || m_isPromoter;
}

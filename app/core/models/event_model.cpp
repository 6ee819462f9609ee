/*
 * Builds one EventModel from an event object of the answer by reading its members in turn through
 * a JsonObjectReader. Members the model does not keep, such as lat, lng, score and distance, are
 * still checked for their kind, so any wrong member throws JsonParseError and no partial event is
 * ever returned.
 */
#include "core/models/event_model.h"

EventModel EventModel::fromJson(const Json &object, const QString &path)
{
    const JsonObjectReader r(object, path);
    EventModel event;
    event.m_id = r.integer("id");
    event.m_name = r.text("name");
    event.m_status = r.integer("status");
    event.m_address = r.text("address");
    r.validate("lat", JsonKind::NumberText, true);
    r.validate("lng", JsonKind::NumberText, true);
    event.m_startDate = r.dateText("start_date");
    event.m_endDate = r.dateText("end_date");
    // Likes and subscribers count read as 0 when the member is missing or null.
    event.m_likes = r.optionalInteger("likes").value_or(0);
    // "show_score": any value, not used
    event.m_subscribersCount = r.optionalInteger("subscribers_count").value_or(0);
    r.validate("score", JsonKind::NumberText);
    event.m_iconId = r.optionalInteger("icon_id");
    r.validate("is_reserved", JsonKind::Integer, true);
    event.m_isAdmin = r.boolean("is_admin");
    r.validate("distance", JsonKind::FloatingPoint);
    // The caller's status is taken from the first users item alone; a missing, null or empty list
    // leaves userStatus empty.
    if (const Json *users = r.optionalList("users"); users && !users->empty())
        event.m_userStatus = r.objectItem("users", *users, 0).integer("status");
    const Json &media = r.list("media");
    event.m_customIcon = CustomMedia::firstOf(r, media, "custom_icon");
    event.m_banners = CustomMedia::itemsOf(r, media, "banners");
    event.m_checksCount = r.integer("checks_count");
    return event;
}

/*
 * Parses the one-event answer into an Event. fromJson goes down data, then event, then data, and
 * fails on an empty event list. The participation and like fields next to the event are checked
 * for shape but not kept. Most fields of the entry are only validated, and the kept ones fill the
 * accessors.
 */
#include "core/models/event.h"

#include "core/models/event_user_participation.h"

Event Event::fromJson(const Json &body, const QString &path)
{
    const JsonObjectReader root(body, path);
    const JsonObjectReader data = root.object("data");
    const JsonObjectReader wrapper = data.object("event");
    const Json &events = wrapper.list("data");
    if (events.empty())
        wrapper.fail("data", QStringLiteral("the event list is empty"));

    // An empty-string participation counts as absent. Any other value must parse as a
    // participation, and that result is dropped.
    if (const Json *participation = data.find("participation");
        participation && !(participation->is_string() && participation->get_ref<const std::string &>().empty()))
        EventUserParticipation::fromJson(*participation, data.pathOf("participation"));
    // like may be a list, an object or text. Any other kind, such as a number, fails with a
    // description of the value found.
    if (const Json *like = data.find("like"); like && !like->is_array() && !like->is_object() && !like->is_string())
        data.fail("like", QStringLiteral("expected list, object or text, found %1").arg(describeValue(*like)));

    // Only the first entry of the list is read, and later entries are ignored.
    const JsonObjectReader r = wrapper.objectItem("data", events, 0);
    Event event;
    event.m_id = r.integer("id");
    r.validate("uuid", JsonKind::Text);
    r.validate("is_admin", JsonKind::Boolean, true);
    event.m_name = r.text("name");
    event.m_description = r.optionalText("description");
    event.m_status = r.integer("status");
    // Online is worked out, not read: status 4 gives true, and status 3, for example, gives false.
    event.m_isOnline = event.m_status == 4;
    event.m_address = r.text("address");
    event.m_startDate = r.dateText("start_date");
    event.m_endDate = r.dateText("end_date");
    r.validate("created_at", JsonKind::DateText, true);
    // "show_score": any value, not used
    event.m_startTime = r.optionalTimeOfDay("start_time");
    event.m_endTime = r.optionalTimeOfDay("end_time");
    r.validate("likes", JsonKind::Integer);
    r.validate("subscribers_count", JsonKind::Integer);
    r.validate("max_subscribers", JsonKind::Integer);
    r.validate("score", JsonKind::NumberText);
    event.m_iconId = r.optionalInteger("icon_id");
    event.m_isReserved = r.requiredIntegerFlag("is_reserved");
    r.validate("is_renewable", JsonKind::Integer, true);
    r.validate("distance", JsonKind::FloatingPoint);
    event.m_lastAdminDeviceUuid = r.optionalText("last_admin_device_uuid");
    r.validate("last_admin_ping_at", JsonKind::DateText);
    r.validate("lat", JsonKind::NumberText, true);
    r.validate("lng", JsonKind::NumberText, true);
    // Without a media list, the custom icon stays empty and the banners stay an empty list.
    if (const Json *media = r.optionalList("media")) {
        event.m_customIcon = CustomMedia::firstOf(r, *media, "custom_icon");
        event.m_banners = CustomMedia::itemsOf(r, *media, "banners");
    }
    return event;
}

/*
 * Builds an EventMember from a JSON object. A missing name, surname or creation time is replaced
 * by a fallback, while the id and the suspension flag are read without one. The profile picture is
 * taken from "media" only when that list is present.
 */
#include "features/event/models/member_model.h"

#include <tk/clock.h>

EventMember EventMember::fromJson(const Json &object, const QString &path)
{
    const JsonObjectReader r(object, path);
    EventMember member;
    member.m_id = r.integer("id");
    member.m_name = r.optionalText("name").value_or(QStringLiteral("no name"));
    member.m_surname = r.optionalText("surname").value_or(QStringLiteral("no surname"));
    // A missing creation date becomes the current time on the app clock.
    member.m_createdAt = r.optionalDateText("created_at").value_or(tk::Clock::current().now());
    if (const Json *media = r.optionalList("media"))
        member.m_profilePicture = CustomMedia::firstOf(r, *media, "profile_picture");
    member.m_isSuspended = r.boolean("is_suspended");
    return member;
}

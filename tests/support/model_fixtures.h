#pragma once

// Answers of the back end in the shapes it sends, shared by the model and service tests. Each
// holds every key its parser reads, so a test changes one key and sees what that key does.
// (Kept out of the test sources: moc misreads multi-line raw strings.)

#include "core/models/json_kinds.h"

#include <QByteArray>

namespace fixtures {

// `object` with `key` set to the JSON text `value`, or removed when `value` is "-".
inline Json patched(Json object, const QByteArray &key, const QByteArray &value)
{
    if (value == "-")
        object.erase(key.toStdString());
    else
        object[key.toStdString()] = decodeJson(value.toStdString());
    return object;
}

// The message of the JsonParseError that `parse` throws; empty when it throws none.
template <typename Parse>
QString parseError(Parse parse)
{
    try {
        parse();
    } catch (const JsonParseError &e) {
        return e.message();
    }
    return {};
}

// A profile as the back end sends it, with every key of the table present.
inline Json fullProfile()
{
    return decodeJson(R"({
        "id": 41, "username": "mrossi", "name": "Mario", "surname": "Rossi", "birth_day": "1990-04-02",
        "is_delayed_love": 0, "locale": "it", "bio": "", "rating": 12345678901234567890123, "country_id": 107,
        "gender": 2, "device_token": "x", "registration_status": 3, "subscription_type": 2,
        "contact_list_version": 1,
        "emails": [{"id": 1, "email": "m@r.it", "is_primary": 1, "verified_at": null,
                    "created_at": "2024-01-01T10:00:00.000000Z", "updated_at": "2024-01-01T10:00:00.000000Z",
                    "user_id": 41}],
        "phones": [{"user_id": 41, "phone": "3331234567", "prefix": "+39", "is_primary": true,
                    "verified_at": "2024-01-01 10:00:00", "created_at": "2024-01-01 10:00:00",
                    "updated_at": "2024-01-01 10:00:00"}],
        "created_at": "2024-01-01T10:00:00Z", "updated_at": "2024-01-01T10:00:00Z", "deleted_at": null,
        "suspended_at": null, "subscription_expire_at": "2027-01-01T00:00:00Z", "privacy_date": "2024-01-01",
        "api_token_created_time": null,
        "media": [{"id": 5, "collection_name": "profile_covers", "original_url": "https://c/1", "order_column": 1},
                  {"id": 6, "collection_name": "profile_picture", "original_url": "https://p/1", "preview_url": "https://p/1s"}],
        "age": 35, "user_score": 3,
        "notification_preferences": {"check": 1, "new_love": 1, "deleted_love": 0, "messages": 1,
            "invitation_event": 1, "current_event": 1, "nearby_events": 0, "update_events": 1,
            "expiring_events": 1, "closed_events": 0, "update_user": 1},
        "is_staff": 0, "is_promoter": 1
    })");
}

// One row of the administered-events list.
inline Json listRow()
{
    return decodeJson(R"({
        "id": 12, "name": "Summer night", "status": 4, "address": "Via Roma 1", "lat": "45.0703", "lng": "7.6869",
        "start_date": "2026-06-01", "end_date": "2026-06-02", "likes": 3, "show_score": true,
        "subscribers_count": 40, "score": "4.5", "icon_id": 2, "is_reserved": 0, "is_admin": true,
        "distance": 1.5, "users": [{"status": 1}],
        "media": [{"id": 1, "collection_name": "banners", "original_url": "b1"},
                  {"id": 2, "collection_name": "custom_icon", "original_url": "i1"},
                  {"id": 3, "collection_name": "banners", "original_url": "b2"},
                  {"id": 4, "collection_name": "custom_icon", "original_url": "i2"}],
        "checks_count": 9
    })");
}

inline Json metaBlock()
{
    return decodeJson(R"({"current_page": 1, "from": 1, "last_page": 3, "path": "https://x/v1/events/admin",
                          "per_page": 15, "to": 15, "total": 40})");
}

inline Json eventObject()
{
    return decodeJson(R"({
        "id": 12, "uuid": "0b6f", "is_admin": true, "name": "Summer night", "description": "Open air",
        "status": 2, "address": "Via Roma 1", "start_date": "2026-06-01", "end_date": "2026-06-02",
        "created_at": "2026-01-01T10:00:00.000000Z", "show_score": 1, "start_time": "18:30:00", "end_time": "23:00",
        "likes": 1, "subscribers_count": 2, "max_subscribers": 100, "score": "3", "icon_id": null,
        "is_reserved": 1, "is_renewable": 0, "distance": 0.25, "last_admin_device_uuid": "d",
        "last_admin_ping_at": "2026-05-01 10:00:00", "lat": "45.07", "lng": "-7.68",
        "media": [{"id": 2, "collection_name": "custom_icon", "original_url": "i1"}]
    })");
}

// The whole one-event answer around `event`.
inline Json oneEventAnswer(const Json &event = eventObject())
{
    Json body = {{"data", {{"event", {{"data", Json::array({event})}}}}}};
    body["data"]["participation"] = decodeJson(R"({"id": 1, "user_id": 2, "event_id": 12, "status": 1,
        "created_at": "2026-01-01", "updated_at": "2026-01-01"})");
    body["data"]["like"] = Json::array();
    return body;
}

// One row of an event's member list.
inline Json memberRow()
{
    return decodeJson(R"({"id": 301, "name": "Anna", "surname": "Bianchi", "created_at": "2026-04-30T08:15:00.000000Z",
        "media": [{"id": 9, "collection_name": "profile_picture", "original_url": "https://p/301"}],
        "is_suspended": false, "gender": 1, "username": "abianchi"})");
}

// The object at "data" of the statistics answer.
inline Json statisticsData()
{
    return decodeJson(R"({"event_score": "4.2", "likes_count": null, "checks_count": 4, "participants_count": 3,
        "participants_online_count": 2, "participants_met_count": 0, "applied_checks_count": 5,
        "received_checks_count": 1, "subscribers_count": 9})");
}

} // namespace fixtures

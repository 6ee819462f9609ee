#pragma once

#include "core/models/custom_media_model.h"
#include "core/models/json_kinds.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The account plan. The home screen maps the values to rows 0, 1 and 2 of its plan badges.
enum class Subscription { base, premium, business };

// The signed-in staff member's profile, as the object at "data" -> "user" of "/v1/profile/me".
class CurrentUser {
public:
    // Returns the whole record or throws JsonParseError.
    static CurrentUser fromJson(const Json &object, const QString &path = {});

    qint64 id() const { return m_id; }
    const std::optional<QString> &name() const { return m_name; }
    const std::optional<QString> &surname() const { return m_surname; }
    const std::optional<QDateTime> &birthDay() const { return m_birthDay; }
    std::optional<qint64> gender() const { return m_gender; }
    const std::optional<CustomMedia> &profilePicture() const { return m_profilePicture; }
    std::optional<qint64> subscriptionType() const { return m_subscriptionType; }
    const std::optional<QDateTime> &subscriptionExpireAt() const { return m_subscriptionExpireAt; }
    const std::optional<QDateTime> &suspendedAt() const { return m_suspendedAt; }
    bool isStaff() const { return m_isStaff; }
    bool isPromoter() const { return m_isPromoter; }

    // The plan in force now (tk::Clock): an expiry strictly before now gives base.
    Subscription currentSubscription() const;
    // Whether the member may start events longer than 48 hours.
    bool hasBusinessFeaturesAccess() const;

private:
    CurrentUser() = default;

    qint64 m_id = 0;
    std::optional<QString> m_name;
    std::optional<QString> m_surname;
    std::optional<QDateTime> m_birthDay;
    std::optional<qint64> m_gender;
    std::optional<CustomMedia> m_profilePicture;
    std::optional<qint64> m_subscriptionType;
    std::optional<QDateTime> m_subscriptionExpireAt;
    std::optional<QDateTime> m_suspendedAt;
    bool m_isStaff = false;
    bool m_isPromoter = false;
};

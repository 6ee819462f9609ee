#pragma once

#include "dev_server.h"

#include <QDateTime>
#include <QSet>

#include <functional>

namespace devserver {

// The console's REST API over the data set: sign-in with the six-character code, the profile,
// administered events, one event, start and pause, rolling keys, participation, members with
// suspension, statistics, support and readmission requests, and proximity keys. User data is
// served only for a bearer ID token whose "exp", "iss" and "aud" are right for the project.
class BackEnd {
public:
    // The audience of a custom token for the identity service.
    static constexpr const char *kCustomTokenAudience =
        "https://identitytoolkit.googleapis.com/google.identity.identitytoolkit.v1.IdentityToolkit";

    struct User {
        QString uid;
        QString prefix;
        QString phoneNumber;
        QString authCode;
        QString proximityKey;
        nlohmann::json profile;
        bool suspended() const { return profile.contains("suspended_at") && !profile["suspended_at"].is_null(); }
    };
    struct Event {
        nlohmann::json data;
        QSet<QString> admins;
        QSet<QString> banned;
        QString rollingKeySeed;
        std::vector<nlohmann::json> members;
        nlohmann::json stats;
        int statusBeforePlay = 5;
        QString playingDevice;
        std::map<QString, nlohmann::json> participations; // by uid
        qint64 id() const { return data.value("id", qint64(0)); }
        int status() const { return data.value("status", 0); }
    };

    // `dataFile` empty: the built-in data set.
    BackEnd(QString projectId, QString dataFile = {});

    std::optional<DevReply> handle(const DevRequest &request);
    // Back to the data set as loaded, with no sign-in attempts counted.
    void reset();
    void setBaseUrl(const QString &url) { m_baseUrl = url; }

    QString projectId() const { return m_projectId; }
    const std::vector<User> &users() const { return m_users; }
    std::vector<Event> &events() { return m_events; }
    const User *userByUid(const QString &uid) const;
    Event *eventById(qint64 id);
    // The 16 hexadecimal characters of the event's key for the current period.
    QString rollingKey(const Event &event, int periodsBack = 0) const;
    // What the back end holds now, for tests that drive a console from outside: every event with
    // its status, the device that plays it, its current and previous rolling keys, participations
    // and members.
    nlohmann::json state() const;
    // The custom token that sign-in hands out for `uid`.
    static QByteArray customToken(const QString &uid);
    // An ID token of the kind the identity service issues, for tests.
    QByteArray idTokenFor(const QString &uid, const QDateTime &expiry) const;

private:
    using Handler = std::function<DevReply(const DevRequest &, const User &)>;

    void load();
    const User *authenticate(const DevRequest &request, DevReply &refusal) const;
    DevReply loginUsingCode(const DevRequest &request);
    std::optional<DevReply> routeUserData(const DevRequest &request);
    nlohmann::json eventFor(const Event &event, const User &user) const;
    nlohmann::json page(const std::vector<nlohmann::json> &rows, int page, int perPage, const QString &path) const;
    // The same for `total` rows of which only those on the page are made, by `row(index)`.
    nlohmann::json page(int total, const std::function<nlohmann::json(int)> &row, int page, int perPage,
                        const QString &path) const;
    Event *adminEvent(const DevRequest &request, const User &user, std::optional<qint64> id, DevReply &refusal);

    QString m_projectId;
    QString m_dataFile;
    QString m_baseUrl;
    nlohmann::json m_dataSet;
    int m_perPage = 12;
    int m_membersPerPage = 20;
    int m_rollingPeriodSeconds = 300;
    std::vector<User> m_users;
    std::vector<Event> m_events;
    std::map<QString, int> m_failedAttempts; // by phone
    int m_nextRecordId = 1;
};

} // namespace devserver

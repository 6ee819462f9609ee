/*
 * Serves a fake REST API from a JSON data set. The constructor reads the data set once, and load()
 * copies it into users and events with "@now" dates resolved against the clock; reset() repeats
 * that load. handle() answers the code sign-in and generated media pictures without a token, and
 * sends every other /v1/ path to routeUserData(), which first authenticates a bearer ID token and
 * then matches method and path in order. Events, participations, failed-attempt counts and the
 * record id counter are mutable state shared by the routes. Rolling keys are derived on demand
 * from a seed, the event id and the clock period.
 */
#include "back_end.h"

#include "jwt.h"

#include <tk/clock.h>

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

// The data set is compiled into this static library; its resources need an explicit start.
static void initDataSetResource()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this wrapper sits at file
    // scope. Without it, the ":/devserver" path in the constructor would not open.
    Q_INIT_RESOURCE(devserver);
}

namespace devserver {

namespace {

// Refusals per phone number before every further attempt for that number gets 429. A successful
// sign-in sets the count back to zero, and reset() clears all counts.
constexpr int kMaxFailedAttempts = 5;

// Any non-string JSON value, such as null or a number, becomes an empty QString instead of
// throwing, so absent text fields read as empty.
QString qs(const nlohmann::json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

std::string ss(const QString &value)
{
    return value.toStdString();
}

// Local time shifted by offsetSeconds, in the text form the data set and the replies use. For
// example, offset 3600 at 10:00:00 gives the same day at 11:00:00.
QString nowText(qint64 offsetSeconds = 0)
{
    return tk::Clock::current().now().addSecs(offsetSeconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// "@now+6h", "@now-30d", "@now-1m": a local date-time relative to the moment of loading.
void resolveDates(nlohmann::json &value)
{
    // Only a whole string matches. For example, "@now-30d" gives amount -30 and unit 86400, so the
    // value becomes the local time 2,592,000 seconds ago. Strings that don't match and non-string
    // scalars are left as they are.
    static const QRegularExpression pattern(QStringLiteral(R"(^@now([+-]\d+)([mhd])$)"));
    if (value.is_string()) {
        const QRegularExpressionMatch m = pattern.match(qs(value));
        if (m.hasMatch()) {
            const qint64 amount = m.captured(1).toLongLong();
            // A unit other than m or h can only be d here, because the pattern allows only those
            // three letters.
            const qint64 unit = m.captured(2) == QLatin1String("m") ? 60 : m.captured(2) == QLatin1String("h") ? 3600 : 86400;
            value = ss(nowText(amount * unit));
        }
    } else if (value.is_structured()) {
        // Objects and arrays are walked recursively, so a marker anywhere in the data set is
        // resolved.
        for (auto &item : value)
            resolveDates(item);
    }
}

nlohmann::json parseJsonBody(const DevRequest &request)
{
    // Parses without exceptions. A malformed or empty body yields a discarded value, which is not
    // an object, so the callers' is_object() checks reject it.
    return nlohmann::json::parse(request.body.begin(), request.body.end(), nullptr, false);
}

// The text fields of a multipart/form-data body.
std::map<QString, QString> parseForm(const DevRequest &request)
{
    std::map<QString, QString> fields;
    const QByteArray type = request.header("content-type");
    // The boundary starts 9 characters after "boundary=", ends at any following parameter, and
    // loses its quotes. For example, `multipart/form-data; boundary="xyz"` gives the delimiter
    // "--xyz".
    const int at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0)
        return fields;
    QByteArray boundary = type.mid(at + 9);
    if (int semicolon = boundary.indexOf(';'); semicolon >= 0)
        boundary.truncate(semicolon);
    boundary = "--" + boundary.trimmed().replace("\"", "");
    // Each part runs from the line after a delimiter to the CRLF before the next one. A delimiter
    // followed by "--" closes the body. Parts with no blank line after their headers, or with no
    // name="..." in them, are skipped, and a repeated name keeps its last value.
    qsizetype pos = request.body.indexOf(boundary);
    while (pos >= 0) {
        qsizetype start = pos + boundary.size();
        if (request.body.mid(start, 2) == "--")
            break;
        start = request.body.indexOf("\r\n", start) + 2;
        const qsizetype next = request.body.indexOf("\r\n" + boundary, start);
        // start below 2 means no CRLF followed the delimiter, because indexOf gave -1 and adding 2
        // makes 1. Either case is a truncated body, so parsing stops with the fields found so far.
        if (start < 2 || next < 0)
            break;
        const QByteArray part = request.body.mid(start, next - start);
        const qsizetype split = part.indexOf("\r\n\r\n");
        if (split >= 0) {
            static const QRegularExpression name(QStringLiteral("name=\"([^\"]*)\""));
            const QRegularExpressionMatch m = name.match(QString::fromUtf8(part.left(split)));
            if (m.hasMatch())
                fields[m.captured(1)] = QString::fromUtf8(part.mid(split + 4));
        }
        // next points at the CRLF before the delimiter, so adding 2 lands on the delimiter itself
        // for the next turn of the loop.
        pos = next + 2;
    }
    return fields;
}

// An empty optional, or text that isn't a whole integer (e.g. "12a" or ""), gives nullopt, so a
// bad query value is treated the same as an absent one.
std::optional<qint64> integer(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Only a JSON integer counts. A string "7" or a float 7.0 gives nullopt.
std::optional<qint64> integer(const nlohmann::json &body, const char *key)
{
    if (!body.is_object() || !body.contains(key) || !body[key].is_number_integer())
        return std::nullopt;
    return body[key].get<qint64>();
}

// Maps a member's gender text to the numeric codes that the genders filter sends. Both spellings
// of non-binary give 4, and unknown or empty text gives 0.
int genderCode(const std::string &name)
{
    static const std::map<std::string, int> codes = {{"female", 1}, {"male", 2}, {"transgender", 3},
                                                     {"nonbinary", 4}, {"non_binary", 4}};
    auto it = codes.find(name);
    return it == codes.end() ? 0 : it->second;
}

DevReply unauthenticated()
{
    return DevReply::error(401, QStringLiteral("UNAUTHENTICATED"), QStringLiteral("Unauthenticated."));
}

DevReply validation(const QString &message)
{
    return DevReply::error(422, QStringLiteral("VALIDATION_ERROR"), message);
}

} // namespace

BackEnd::BackEnd(QString projectId, QString dataFile) : m_projectId(std::move(projectId)), m_dataFile(std::move(dataFile))
{
    initDataSetResource();
    // Reads the file given, or the compiled-in data set when the name is empty. It throws
    // runtime_error if the file can't be opened, isn't JSON (a discarded value fails is_object()),
    // or lacks "users" or "events".
    QFile file(m_dataFile.isEmpty() ? QStringLiteral(":/devserver/dataset.json") : m_dataFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(ss(QStringLiteral("cannot read the data set %1").arg(file.fileName())));
    const QByteArray bytes = file.readAll();
    m_dataSet = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!m_dataSet.is_object() || !m_dataSet.contains("users") || !m_dataSet.contains("events"))
        throw std::runtime_error(ss(QStringLiteral("%1 is not a data set").arg(file.fileName())));
    load();
}

void BackEnd::reset()
{
    // The counts are cleared along with the reload, so a phone that was locked out can sign in
    // again.
    m_failedAttempts.clear();
    load();
}

void BackEnd::load()
{
    // Works on a copy, so m_dataSet keeps its "@now" markers and each reload resolves them against
    // the clock at that moment.
    nlohmann::json data = m_dataSet;
    resolveDates(data);
    m_perPage = data.value("per_page", 12);
    m_membersPerPage = data.value("members_per_page", 20);
    // The period is at least one second, because rollingKey() divides by it.
    m_rollingPeriodSeconds = std::max(1, data.value("rolling_key_period_seconds", 300));
    m_users.clear();
    // Users and events are rebuilt from scratch. Participations, play state and member suspensions
    // made through the API are therefore dropped on each load.
    for (const auto &u : data["users"]) {
        m_users.push_back(User{qs(u["uid"]), qs(u["phone"]["prefix"]), qs(u["phone"]["number"]), qs(u["auth_code"]),
                               qs(u["proximity_key"]), u["profile"]});
    }
    m_events.clear();
    for (const auto &e : data["events"]) {
        Event event;
        event.data = e["event"];
        for (const auto &uid : e.value("admins", nlohmann::json::array()))
            event.admins.insert(qs(uid));
        for (const auto &uid : e.value("banned", nlohmann::json::array()))
            event.banned.insert(qs(uid));
        // Events without rolling_key_seed share one default seed, so their keys differ only
        // through the event id.
        event.rollingKeySeed = qs(e.value("rolling_key_seed", nlohmann::json("seed")));
        for (const auto &m : e.value("members", nlohmann::json::array()))
            event.members.push_back(m);
        event.stats = e.value("stats", nlohmann::json::object());
        m_events.push_back(std::move(event));
    }
}

const BackEnd::User *BackEnd::userByUid(const QString &uid) const
{
    // Linear search. With duplicate uids, the first user in data-set order wins. The pointer stays
    // valid until load() clears m_users.
    auto it = std::find_if(m_users.begin(), m_users.end(), [&](const User &u) { return u.uid == uid; });
    return it == m_users.end() ? nullptr : &*it;
}

BackEnd::Event *BackEnd::eventById(qint64 id)
{
    // With duplicate ids, the first event wins. Events with no "id" in their data all have id 0.
    auto it = std::find_if(m_events.begin(), m_events.end(), [&](const Event &e) { return e.id() == id; });
    return it == m_events.end() ? nullptr : &*it;
}

QString BackEnd::rollingKey(const Event &event, int periodsBack) const
{
    // Time is cut into periods of m_rollingPeriodSeconds. With 300 s at 1,000,000 s since the
    // epoch, the slot is 3333, and periodsBack 1 gives 3332. The key is the first 16 hex
    // characters of SHA-256 over "seed:id:slot", so it changes once per period and the same inputs
    // always give the same key.
    const qint64 slot = tk::Clock::current().now().toSecsSinceEpoch() / m_rollingPeriodSeconds - periodsBack;
    const QByteArray digest = QCryptographicHash::hash(
        (event.rollingKeySeed + QLatin1Char(':') + QString::number(event.id()) + QLatin1Char(':') + QString::number(slot)).toUtf8(),
        QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(16));
}

nlohmann::json BackEnd::state() const
{
    nlohmann::json events = nlohmann::json::array();
    for (const Event &event : m_events) {
        nlohmann::json participations = nlohmann::json::object();
        for (const auto &[uid, record] : event.participations)
            participations[ss(uid)] = record;
        nlohmann::json banned = nlohmann::json::array();
        for (const QString &uid : event.banned)
            banned.push_back(ss(uid));
        // playing_device is null when no device plays the event. rolling_keys holds the current
        // key and then the previous period's, which are the two that participate accepts.
        events.push_back({{"id", event.id()},
                          {"status", event.status()},
                          {"playing_device", event.playingDevice.isEmpty() ? nlohmann::json() : nlohmann::json(ss(event.playingDevice))},
                          {"rolling_keys", {ss(rollingKey(event)), ss(rollingKey(event, 1))}},
                          {"participations", participations},
                          {"banned", banned},
                          {"members", event.members}});
    }
    return {{"events", events}};
}

QByteArray BackEnd::customToken(const QString &uid)
{
    // The token has no exp, no issuer and no project audience, so authenticate() would refuse it
    // as a bearer token.
    return jwt::encodeUnsigned({{"uid", ss(uid)}, {"aud", kCustomTokenAudience}});
}

QByteArray BackEnd::idTokenFor(const QString &uid, const QDateTime &expiry) const
{
    const qint64 now = tk::Clock::current().now().toSecsSinceEpoch();
    // Issuer and audience are built from the project id exactly as authenticate() compares them,
    // so a token made here passes until its expiry.
    return jwt::encodeUnsigned({{"iss", ss(QStringLiteral("https://securetoken.google.com/") + m_projectId)},
                                {"aud", ss(m_projectId)}, {"auth_time", now}, {"iat", now},
                                {"exp", expiry.toSecsSinceEpoch()}, {"sub", ss(uid)}, {"user_id", ss(uid)}});
}

const BackEnd::User *BackEnd::authenticate(const DevRequest &request, DevReply &refusal) const
{
    // The refusal is set to 401 before any check, so every early return leaves the caller a ready
    // reply.
    refusal = unauthenticated();
    const QByteArray header = request.header("authorization");
    if (!header.startsWith("Bearer "))
        return nullptr;
    // "Bearer " is 7 characters. Only the claims decoded from the payload are checked below.
    const std::optional<nlohmann::json> claims = jwt::decodePayload(header.mid(7).trimmed());
    if (!claims)
        return nullptr;
    const qint64 now = tk::Clock::current().now().toSecsSinceEpoch();
    const auto exp = claims->find("exp");
    // A token whose exp equals the current second is already refused. exp may be an integer or a
    // float.
    if (exp == claims->end() || !exp->is_number() || exp->get<double>() <= double(now))
        return nullptr;
    if (claims->value("iss", "") != "https://securetoken.google.com/" + ss(m_projectId) ||
        claims->value("aud", "") != ss(m_projectId))
        return nullptr;
    // sub is used first, and user_id is the fallback. A uid that isn't in the data set gives null,
    // so the caller replies 401.
    QString uid = QString::fromStdString(claims->value("sub", ""));
    if (uid.isEmpty())
        uid = QString::fromStdString(claims->value("user_id", ""));
    return userByUid(uid);
}

std::optional<DevReply> BackEnd::handle(const DevRequest &request)
{
    // The sign-in route needs no token and answers every method, with 405 for all methods but
    // POST.
    if (request.path == QLatin1String("/v1/auth/login-using-code")) {
        if (request.method != "POST")
            return DevReply::error(405, QStringLiteral("METHOD_NOT_ALLOWED"), QStringLiteral("Use POST"));
        return loginUsingCode(request);
    }
    if (request.path.startsWith(QLatin1String("/media/")) && request.method == "GET") {
        // A small picture of its own for every media name: a colour taken from the name.
        const QByteArray hash = QCryptographicHash::hash(request.path.toUtf8(), QCryptographicHash::Md5).toHex().left(6);
        DevReply reply;
        reply.contentType = "image/svg+xml";
        reply.body = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"320\" height=\"200\"><rect width=\"320\" "
                     "height=\"200\" fill=\"#" + hash + "\"/><circle cx=\"160\" cy=\"100\" r=\"60\" fill=\"#ffffff\" "
                     "fill-opacity=\"0.35\"/></svg>";
        return reply;
    }
    // Paths outside /v1/ and /media/ get nullopt, so the caller can try its other routes.
    if (!request.path.startsWith(QLatin1String("/v1/")))
        return std::nullopt;
    std::optional<DevReply> reply = routeUserData(request);
    if (reply)
        reply->body.replace("@base", m_baseUrl.toUtf8());
    return reply;
}

DevReply BackEnd::loginUsingCode(const DevRequest &request)
{
    const nlohmann::json body = parseJsonBody(request);
    // A missing or non-text field gives 422 and does not count as a failed attempt.
    if (!body.is_object() || !body.value("prefix", nlohmann::json()).is_string() ||
        !body.value("phone_number", nlohmann::json()).is_string() || !body.value("auth_code", nlohmann::json()).is_string())
        return validation(QStringLiteral("prefix, phone_number and auth_code are required texts"));
    const QString prefix = qs(body["prefix"]);
    const QString number = qs(body["phone_number"]);
    const QString code = qs(body["auth_code"]);
    const QString phone = prefix + number;
    // The counter is created at zero on first use, per prefix+number, even for phones that no user
    // has. The lock check comes before any code check, so after five refusals even a correct code
    // gets 429 until reset().
    int &failed = m_failedAttempts[phone];
    if (failed >= kMaxFailedAttempts)
        return DevReply::error(429, QStringLiteral("TOO_MANY_ATTEMPTS"), QStringLiteral("Too many attempts"));
    // The code must be exactly six uppercase letters or digits. A lowercase code is refused as
    // malformed and counts as a failure.
    static const QRegularExpression codeShape(QStringLiteral("^[A-Z0-9]{6}$"));
    if (!codeShape.match(code).hasMatch()) {
        ++failed;
        return DevReply::error(400, QStringLiteral("INVALID_AUTH_CODE"), QStringLiteral("Invalid auth code"));
    }
    auto user = std::find_if(m_users.begin(), m_users.end(),
                             [&](const User &u) { return u.prefix == prefix && u.phoneNumber == number; });
    // An unknown phone and a wrong code get the same 401 reply, and both count as failures.
    if (user == m_users.end() || user->authCode != code) {
        ++failed;
        return DevReply::error(401, QStringLiteral("INVALID_AUTH_CODE"), QStringLiteral("Invalid or expired auth code"));
    }
    failed = 0;
    return DevReply::json(200, {{"data", {{"firebase_auth_token", customToken(user->uid).toStdString()}}}});
}

nlohmann::json BackEnd::eventFor(const Event &event, const User &user) const
{
    // Works on a copy of the event data. is_admin and users are per-user, and users holds one
    // {status: 1} entry only when this user has participated.
    nlohmann::json e = event.data;
    e["is_admin"] = event.admins.contains(user.uid);
    auto participation = event.participations.find(user.uid);
    e["users"] = participation == event.participations.end() ? nlohmann::json::array()
                                                              : nlohmann::json::array({{{"status", 1}}});
    return e;
}

nlohmann::json BackEnd::page(const std::vector<nlohmann::json> &rows, int pageNumber, int perPage,
                             const QString &path) const
{
    return page(int(rows.size()), [&rows](int i) { return rows[size_t(i)]; }, pageNumber, perPage, path);
}

nlohmann::json BackEnd::page(int total, const std::function<nlohmann::json(int)> &row, int pageNumber, int perPage,
                             const QString &path) const
{
    // lastPage is never below 1. For example, total 25 with perPage 12 gives 3, and total 0 gives
    // 1. Page 3 starts at index 24 and holds one row, so from and to are both 25. A page past the
    // end gives empty data with null from and to, not an error.
    const int lastPage = std::max(1, (total + perPage - 1) / perPage);
    const int first = (pageNumber - 1) * perPage;
    nlohmann::json data = nlohmann::json::array();
    for (int i = first; i < std::min(total, first + perPage); ++i)
        data.push_back(row(i));
    nlohmann::json meta = {{"current_page", pageNumber}, {"last_page", lastPage}, {"path", ss(m_baseUrl + path)},
                           {"per_page", perPage}, {"total", total}};
    meta["from"] = data.empty() ? nlohmann::json() : nlohmann::json(first + 1);
    meta["to"] = data.empty() ? nlohmann::json() : nlohmann::json(first + int(data.size()));
    return {{"data", data}, {"meta", meta}};
}

BackEnd::Event *BackEnd::adminEvent(const DevRequest &, const User &user, std::optional<qint64> id, DevReply &refusal)
{
    // Refusals come in a fixed order: a missing id gives 422, an unknown id gives 404, and a user
    // who isn't an admin gives 403.
    if (!id) {
        refusal = validation(QStringLiteral("event_id is required"));
        return nullptr;
    }
    Event *event = eventById(*id);
    if (!event) {
        refusal = DevReply::error(404, QStringLiteral("EVENT_NOT_FOUND"), QStringLiteral("Event not found"));
        return nullptr;
    }
    if (!event->admins.contains(user.uid)) {
        refusal = DevReply::error(403, QStringLiteral("NOT_EVENT_ADMIN"), QStringLiteral("You do not administer this event"));
        return nullptr;
    }
    return event;
}

std::optional<DevReply> BackEnd::routeUserData(const DevRequest &request)
{
    DevReply refusal;
    // Authentication comes before any route matching, so an unauthenticated request to any /v1/
    // path gets 401, even when no route matches it.
    const User *user = authenticate(request, refusal);
    if (!user)
        return refusal;
    const QString &path = request.path;
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";

    if (get && path == QLatin1String("/v1/profile/me"))
        return DevReply::json(200, {{"data", {{"user", user->profile}}}});
    // Reports are handled before the suspension check, so a suspended account can still file one.
    // A field counts as present here even when it is empty, unlike in support requests.
    if (post && path == QLatin1String("/v1/reports/create")) {
        const auto form = parseForm(request);
        for (const char *field : {"object", "text", "app_version", "to_user_id"}) {
            if (!form.contains(QString::fromLatin1(field)))
                return validation(QStringLiteral("%1 is required").arg(QLatin1String(field)));
        }
        // The id counter is shared with support requests and participations, so ids rise across
        // all three. reset() does not rewind it.
        return DevReply::json(200, {{"data", {{"id", m_nextRecordId++}}}});
    }
    // Everything else is closed to a suspended account.
    if (user->suspended())
        return DevReply::error(403, QStringLiteral("ACCOUNT_SUSPENDED"), QStringLiteral("Your account is suspended"));

    if (post && path == QLatin1String("/v1/supportRequests/create")) {
        const auto form = parseForm(request);
        for (const char *field : {"email", "object", "text", "app_version"}) {
            auto it = form.find(QString::fromLatin1(field));
            if (it == form.end() || it->second.isEmpty())
                return validation(QStringLiteral("%1 is required").arg(QLatin1String(field)));
        }
        return DevReply::json(200, {{"data", {{"id", m_nextRecordId++}}}});
    }
    if (get && path == QLatin1String("/v1/events/admin")) {
        // A missing or non-numeric page means page 1. Zero or a negative page gives 422.
        const qint64 pageNumber = integer(request.queryValue(QStringLiteral("page"))).value_or(1);
        if (pageNumber < 1)
            return validation(QStringLiteral("page must be 1 or more"));
        std::optional<QSet<int>> statuses;
        // status is a comma-separated list, and entries that aren't numbers become 0 through
        // toInt(). An absent or empty status lists every event the user administers.
        if (auto text = request.queryValue(QStringLiteral("status")); text && !text->isEmpty()) {
            statuses.emplace();
            for (const QString &s : text->split(QLatin1Char(',')))
                statuses->insert(s.trimmed().toInt());
        }
        // Only the rows of the page asked for are written out, so that a large data set pages quickly.
        std::vector<const Event *> listed;
        for (const Event &event : m_events) {
            if (event.admins.contains(user->uid) && (!statuses || statuses->contains(event.status())))
                listed.push_back(&event);
        }
        // Rows are built lazily, so eventFor() runs only for the indexes on the requested page.
        const auto row = [&](int i) { return eventFor(*listed[size_t(i)], *user); };
        return DevReply::json(200, page(int(listed.size()), row, int(pageNumber), m_perPage, path));
    }
    if (get && path == QLatin1String("/v1/events/admin/get-rolling-key")) {
        Event *event = adminEvent(request, *user, integer(request.queryValue(QStringLiteral("event_id"))), refusal);
        if (!event)
            return refusal;
        return DevReply::json(200, {{"data", {{"key", ss(rollingKey(*event))}}}});
    }
    // Only digits match, so /v1/events/admin and its subpaths never reach this route.
    static const QRegularExpression oneEvent(QStringLiteral(R"(^/v1/events/(\d+)$)"));
    if (const QRegularExpressionMatch m = oneEvent.match(path); get && m.hasMatch()) {
        Event *event = eventById(m.captured(1).toLongLong());
        if (!event)
            return DevReply::error(404, QStringLiteral("EVENT_NOT_FOUND"), QStringLiteral("Event not found"));
        const bool admin = event->admins.contains(user->uid);
        // The ban is checked before the staff suspension (status 7), and admins get no exemption
        // from it. The status 7 reply tells the client whether the caller is an admin.
        if (event->banned.contains(user->uid))
            return DevReply::error(403, QStringLiteral("BANNED_FROM_EVENT"), QStringLiteral("You are banned from this event"));
        if (event->status() == 7)
            return DevReply::error(403, QStringLiteral("EVENT_SUSPENDED_BY_STAFF"),
                                   QStringLiteral("The event was suspended by the staff"), {{"is_current_user_admin", admin}});
        auto participation = event->participations.find(user->uid);
        // participation is an empty string, not null, when the user hasn't participated.
        return DevReply::json(200, {{"data",
                                     {{"event", {{"data", nlohmann::json::array({eventFor(*event, *user)})}}},
                                      {"participation", participation == event->participations.end()
                                                            ? nlohmann::json("") : participation->second},
                                      {"like", nlohmann::json::array()}}}});
    }
    // The body is parsed once for the remaining routes. Routes that read query values ignore it.
    const nlohmann::json body = parseJsonBody(request);
    if (post && path == QLatin1String("/v1/events/admin/play")) {
        Event *event = adminEvent(request, *user, integer(body, "event_id"), refusal);
        if (!event)
            return refusal;
        const QString device = body.is_object() ? qs(body.value("device_uuid", nlohmann::json())) : QString();
        if (device.isEmpty())
            return validation(QStringLiteral("device_uuid is required"));
        // Checks come in order: suspended (7), closed (3), then playing (4) on another device,
        // which gives 409. The same device may start the event again.
        if (event->status() == 7)
            return DevReply::error(403, QStringLiteral("EVENT_SUSPENDED_BY_STAFF"), QStringLiteral("The event was suspended by the staff"),
                                   {{"is_current_user_admin", true}});
        if (event->status() == 3)
            return DevReply::error(422, QStringLiteral("EVENT_CLOSED"), QStringLiteral("The event is closed"));
        if (event->status() == 4 && event->playingDevice != device)
            return DevReply::error(409, QStringLiteral("EVENT_ALREADY_ONLINE"), QStringLiteral("The event is already online"));
        // The status is saved only when the event isn't already playing. Otherwise a repeat play
        // would save 4, and pause would leave the event playing.
        if (event->status() != 4)
            event->statusBeforePlay = event->status();
        event->data["status"] = 4;
        event->playingDevice = device;
        event->data["last_admin_device_uuid"] = ss(device);
        event->data["last_admin_ping_at"] = ss(nowText());
        return DevReply::json(200, {{"data", {{"event_id", event->id()}, {"status", 4}}}});
    }
    if (post && path == QLatin1String("/v1/events/admin/pause")) {
        Event *event = adminEvent(request, *user, integer(body, "event_id"), refusal);
        if (!event)
            return refusal;
        if (event->status() == 4) {
            // Pausing an event that isn't playing changes nothing and just reports its status. An
            // event loaded at status 4 never saved a status, so pause sets it to the default 5.
            event->data["status"] = event->statusBeforePlay;
            event->playingDevice.clear();
        }
        return DevReply::json(200, {{"data", {{"event_id", event->id()}, {"status", event->status()}}}});
    }
    if (post && path == QLatin1String("/v1/events/participate")) {
        // Unlike the admin routes, event_id comes from the JSON body. A missing id and an unknown
        // id both give 404.
        const std::optional<qint64> id = integer(body, "event_id");
        Event *event = id ? eventById(*id) : nullptr;
        if (!event)
            return DevReply::error(404, QStringLiteral("EVENT_NOT_FOUND"), QStringLiteral("Event not found"));
        const QString key = body.is_object() ? qs(body.value("key", nlohmann::json())) : QString();
        // Both the current and the previous period's keys are accepted. A key shown just before a
        // period boundary therefore still works for one more full period.
        if (key != rollingKey(*event) && key != rollingKey(*event, 1))
            return DevReply::error(422, QStringLiteral("INVALID_ROLLING_KEY"), QStringLiteral("The rolling key is not valid"));
        // operator[] creates a null record on the first participation, which is then filled once.
        // Later calls keep its id and created_at and only refresh updated_at, so participating
        // twice adds no second record.
        nlohmann::json &record = event->participations[user->uid];
        if (record.is_null())
            record = {{"id", m_nextRecordId++}, {"user_id", user->profile.value("id", 0)}, {"event_id", event->id()},
                      {"status", 1}, {"created_at", ss(nowText())}};
        record["updated_at"] = ss(nowText());
        // When an admin participates, it also counts as an admin ping.
        if (event->admins.contains(user->uid))
            event->data["last_admin_ping_at"] = ss(nowText());
        return DevReply::json(200, {{"data", {{"participation", record}}}});
    }
    if (post && path == QLatin1String("/v1/events/admin/getUsersEvent")) {
        // The route is a POST, yet all its parameters come from the query string.
        Event *event = adminEvent(request, *user, integer(request.queryValue(QStringLiteral("event_id"))), refusal);
        if (!event)
            return refusal;
        const qint64 pageNumber = integer(request.queryValue(QStringLiteral("page"))).value_or(1);
        if (pageNumber < 1)
            return validation(QStringLiteral("page must be 1 or more"));
        const bool members = request.hasQuery(QStringLiteral("members"));
        const bool suspended = request.hasQuery(QStringLiteral("suspended"));
        const QString search = request.queryValue(QStringLiteral("search")).value_or(QString());
        std::optional<QSet<int>> genders;
        if (auto text = request.queryValue(QStringLiteral("genders")); text && !text->isEmpty()) {
            genders.emplace();
            for (const QString &g : text->split(QLatin1Char(',')))
                genders->insert(g.trimmed().toInt());
        }
        std::vector<nlohmann::json> rows;
        for (const nlohmann::json &member : event->members) {
            const bool isSuspended = member.value("is_suspended", false);
            // With neither the members nor the suspended flag, every member passes. With one flag,
            // only that group passes, and with both flags, both groups pass.
            if ((members || suspended) && !((members && !isSuspended) || (suspended && isSuspended)))
                continue;
            // A member with no gender, or an unknown one, has code 0, so it passes only when 0 is
            // in the list.
            if (genders && !genders->contains(genderCode(member.value("gender", ""))))
                continue;
            const QString fullName = qs(member.value("name", nlohmann::json())) + QLatin1Char(' ') +
                                     qs(member.value("surname", nlohmann::json()));
            // The search is a case-insensitive substring of "name surname". For example, "n s"
            // matches name "Ann" with surname "Sun".
            if (!search.isEmpty() && !fullName.contains(search, Qt::CaseInsensitive))
                continue;
            rows.push_back(member);
        }
        const QString sortBy = request.queryValue(QStringLiteral("sort_by")).value_or(QStringLiteral("date"));
        // The sort is stable, so rows with equal keys keep their data-set order. sort_by "name"
        // sorts names ascending by plain string order. Any other value sorts created_at descending
        // as text, which follows date order for the "yyyy-MM-dd HH:mm:ss" form.
        std::stable_sort(rows.begin(), rows.end(), [&](const nlohmann::json &a, const nlohmann::json &b) {
            if (sortBy == QLatin1String("name"))
                return a.value("name", std::string()) < b.value("name", std::string());
            return a.value("created_at", std::string()) > b.value("created_at", std::string());
        });
        return DevReply::json(200, page(rows, int(pageNumber), m_membersPerPage, path));
    }
    if (post && (path == QLatin1String("/v1/events/admin/ban") || path == QLatin1String("/v1/events/admin/revokeBan"))) {
        Event *event = adminEvent(request, *user, integer(request.queryValue(QStringLiteral("event_id"))), refusal);
        if (!event)
            return refusal;
        const std::optional<qint64> memberId = integer(request.queryValue(QStringLiteral("user_id")));
        // A member is found by the numeric "id" in its JSON, not by uid. A missing user_id matches
        // nothing, so the reply is 404.
        auto member = std::find_if(event->members.begin(), event->members.end(), [&](const nlohmann::json &m) {
            return memberId && m.value("id", qint64(-1)) == *memberId;
        });
        if (member == event->members.end())
            return DevReply::error(404, QStringLiteral("MEMBER_NOT_FOUND"), QStringLiteral("No such member of this event"));
        (*member)["is_suspended"] = path.endsWith(QLatin1String("/ban"));
        return DevReply::json(200, {{"data", {{"user_id", *memberId}, {"is_suspended", (*member)["is_suspended"]}}}});
    }
    if (post && path == QLatin1String("/v1/stats/event")) {
        Event *event = adminEvent(request, *user, integer(request.queryValue(QStringLiteral("event_id"))), refusal);
        if (!event)
            return refusal;
        nlohmann::json stats = event->stats;
        // While the event plays (status 4), the online count is the participations plus any count
        // stored in stats, so 3 participations and a stored 10 give 13. Otherwise the count is 0.
        stats["participants_online_count"] = event->status() == 4 ? int(event->participations.size()) +
                                                                        stats.value("participants_online_count", 0)
                                                                  : 0;
        return DevReply::json(200, {{"data", stats}});
    }
    if (get && path == QLatin1String("/v1/proximity/get-key"))
        return DevReply::json(200, {{"data", {{"proximity_key", ss(user->proximityKey)}}}});
    if (post && path == QLatin1String("/v1/proximity/check-key")) {
        const QString key = body.is_object() ? qs(body.value("proximity_key", nlohmann::json())) : QString();
        if (key.isEmpty())
            return validation(QStringLiteral("proximity_key is required"));
        // Gives true when another user holds the same key, ignoring case. The caller's own key
        // never counts.
        const bool known = std::any_of(m_users.begin(), m_users.end(), [&](const User &u) {
            return u.uid != user->uid && u.proximityKey.compare(key, Qt::CaseInsensitive) == 0;
        });
        return DevReply::json(200, {{"data", {{"found", known}}}});
    }
    // An authenticated request that matches no route gets nullopt, which leaves it to the caller.
    return std::nullopt;
}

} // namespace devserver

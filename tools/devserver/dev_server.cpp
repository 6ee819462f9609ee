/*
 * Runs an HTTP back end on the loopback interface for tests. Every request that no route on the
 * QHttpServer claims reaches dispatch(). Prefixes registered with forward() go to an upstream
 * server. The /_control/ routes are answered directly. Anything else is logged and takes the first
 * matching scripted answer. Unscripted requests go to the added route handlers in order, then to
 * BackEnd, and end in a JSON 404. DevRequest and ScriptedAnswer convert to and from JSON so the
 * control routes can carry them.
 */
#include "dev_server.h"

#include "back_end.h"

#include <tk/clock.h>

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace devserver {

namespace {

// The log keeps the newest 2000 requests; dispatch() drops the oldest once a push goes past this.
constexpr size_t kRequestLogLimit = 2000;
// control() strips this prefix, so "/_control/script" is handled as "script".
const QString kControlPrefix = QStringLiteral("/_control/");

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

// Query items are fully decoded and kept in order, repeats included. Header names are lowered so
// later lookups ignore case; a header sent twice keeps only its last value in the map.
DevRequest toDevRequest(const QHttpServerRequest &request)
{
    DevRequest r;
    r.method = methodName(request.method());
    r.path = request.url().path();
    const QUrlQuery query(request.url());
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded))
        r.query.emplace_back(name, value);
    for (const auto &[name, value] : request.headers())
        r.headers[name.toLower()] = value;
    r.body = request.body();
    return r;
}

// Writes the status line, then Content-Type only when one is set, then a Content-Length computed
// from the body, then the reply's extra headers in order, then the body.
void writeReply(QHttpServerResponder &responder, const DevReply &reply)
{
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    if (!reply.contentType.isEmpty())
        responder.writeHeader("Content-Type", reply.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    responder.writeBody(reply.body);
}

// Gives `fallback` when the key is absent or not a string, so a number sent as "path" reads as
// empty instead of throwing.
QString text(const nlohmann::json &json, const char *key, const QString &fallback = {})
{
    auto it = json.find(key);
    return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : fallback;
}

} // namespace

// The name is lowered to match how toDevRequest() stored it; an absent header gives an empty
// array, the same as one sent empty.
QByteArray DevRequest::header(const QByteArray &name) const
{
    auto it = headers.find(name.toLower());
    return it == headers.end() ? QByteArray() : it->second;
}

// The first value wins for a repeated name; a name sent without a value yields an empty string,
// not nullopt.
std::optional<QString> DevRequest::queryValue(const QString &name) const
{
    for (const auto &[key, value] : query) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

// Query items become two-element arrays to keep order and repeats, and the body goes as base64 so
// binary bytes survive JSON; fromJson() reads this same shape back.
nlohmann::json DevRequest::toJson() const
{
    nlohmann::json q = nlohmann::json::array();
    for (const auto &[name, value] : query)
        q.push_back({name.toStdString(), value.toStdString()});
    nlohmann::json h = nlohmann::json::object();
    for (const auto &[name, value] : headers)
        h[name.toStdString()] = value.toStdString();
    return {{"method", method.toStdString()}, {"path", path.toStdString()}, {"query", q}, {"headers", h},
            {"body_base64", body.toBase64().toStdString()}};
}

// Missing members default to empty, but a query item that is not a pair of strings throws from
// at() or get().
DevRequest DevRequest::fromJson(const nlohmann::json &json)
{
    DevRequest r;
    r.method = text(json, "method").toUtf8();
    r.path = text(json, "path");
    for (const auto &item : json.value("query", nlohmann::json::array()))
        r.query.emplace_back(QString::fromStdString(item.at(0).get<std::string>()),
                             QString::fromStdString(item.at(1).get<std::string>()));
    const nlohmann::json headers = json.value("headers", nlohmann::json::object());
    for (const auto &[name, value] : headers.items())
        r.headers[QByteArray::fromStdString(name)] = QByteArray::fromStdString(value.get<std::string>());
    // An absent body_base64 reads as empty text and decodes to an empty body.
    r.body = QByteArray::fromBase64(text(json, "body_base64").toLatin1());
    return r;
}

// Keeps the default application/json content type and dumps compactly; a null body becomes the
// four bytes "null".
DevReply DevReply::json(int status, const nlohmann::json &body)
{
    DevReply reply;
    reply.status = status;
    reply.body = QByteArray::fromStdString(body.dump());
    return reply;
}

// update() merges `extra` into the error object, so a "code" key in `extra` replaces the given
// code. For example, error(409, "CONFLICT", "taken", {{"id", 7}}) gives an "error" object holding
// code, message and id 7.
DevReply DevReply::error(int status, const QString &code, const QString &message, const nlohmann::json &extra)
{
    nlohmann::json error = {{"code", code.toStdString()}, {"message", message.toStdString()}};
    error.update(extra);
    return json(status, {{"error", error}});
}

// An empty method matches any method, and the comparison ignores case. A trailing "*" makes a
// prefix: "/v1/items*" matches "/v1/items" and "/v1/items/3" but not "/v1/item". Without a star
// the paths must be equal, and the query never takes part.
bool ScriptedAnswer::matches(const DevRequest &request) const
{
    if (!method.isEmpty() && method.compare(request.method, Qt::CaseInsensitive) != 0)
        return false;
    if (path.endsWith(QLatin1Char('*')))
        return request.path.startsWith(path.chopped(1));
    return request.path == path;
}

nlohmann::json ScriptedAnswer::toJson() const
{
    // Indexed by the enum's value, so this order must follow Action's declaration order.
    static const char *actions[] = {"answer", "no-answer", "close"};
    nlohmann::json headers = nlohmann::json::object();
    for (const auto &[name, value] : reply.headers)
        headers[name.toStdString()] = value.toStdString();
    return {{"method", method.toStdString()}, {"path", path.toStdString()}, {"action", actions[int(action)]},
            {"status", reply.status}, {"content_type", reply.contentType.toStdString()},
            {"body_base64", reply.body.toBase64().toStdString()}, {"headers", headers},
            {"delay_ms", delay.count()}, {"times", times}};
}

// Missing members take defaults: action answer (also for any unknown text), status 200, JSON
// content type, no delay and times 1.
ScriptedAnswer ScriptedAnswer::fromJson(const nlohmann::json &json)
{
    ScriptedAnswer a;
    a.method = text(json, "method").toUtf8();
    a.path = text(json, "path");
    const QString action = text(json, "action", QStringLiteral("answer"));
    a.action = action == QLatin1String("no-answer") ? Action::noAnswer
             : action == QLatin1String("close")     ? Action::close
                                                    : Action::answer;
    a.reply.status = json.value("status", 200);
    a.reply.contentType = text(json, "content_type", QStringLiteral("application/json")).toUtf8();
    // A "body" member is dumped as JSON text and takes precedence over body_base64, which carries
    // raw bytes.
    if (json.contains("body")) // a JSON body given as such
        a.reply.body = QByteArray::fromStdString(json.at("body").dump());
    else
        a.reply.body = QByteArray::fromBase64(text(json, "body_base64").toLatin1());
    const nlohmann::json headers = json.value("headers", nlohmann::json::object());
    for (const auto &[name, value] : headers.items())
        a.reply.headers.emplace_back(QByteArray::fromStdString(name), QByteArray::fromStdString(value.get<std::string>()));
    // value() throws if delay_ms or times is present but not a number.
    a.delay = std::chrono::milliseconds(json.value("delay_ms", 0));
    a.times = json.value("times", 1);
    return a;
}

DevServer::DevServer() : DevServer(Options()) {}

// m_options is declared before m_backEnd, so it is already moved into place when BackEnd reads
// projectId and dataFile.
DevServer::DevServer(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_http(new QHttpServer(this)),
      m_backEnd(std::make_unique<BackEnd>(m_options.projectId, m_options.dataFile))
{
    m_http->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        dispatch(request, std::move(responder));
    });
}

DevServer::~DevServer() = default;

// Port 0 lets the system choose, and serverPort() then gives the real port. The listening socket
// is parented to the QHttpServer and is deleted here only when listen fails. TLS options select a
// QSslServer, which is why url() reports https.
quint16 DevServer::start(quint16 port)
{
    QTcpServer *server = nullptr;
    if (m_options.tls) {
        auto *ssl = new QSslServer(m_http);
        ssl->setSslConfiguration(*m_options.tls);
        server = ssl;
    } else {
        server = new QTcpServer(m_http);
    }
    if (!server->listen(QHostAddress::LocalHost, port)) {
        delete server;
        return 0;
    }
    m_http->bind(server);
    m_port = server->serverPort();
    // BackEnd gets its base URL only here, once the real port is known.
    m_backEnd->setBaseUrl(url().toString());
    return m_port;
}

QUrl DevServer::url() const
{
    QUrl u;
    u.setScheme(m_options.tls ? QStringLiteral("https") : QStringLiteral("http"));
    u.setHost(QStringLiteral("127.0.0.1"));
    u.setPort(m_port);
    return u;
}

// Scripts are kept in the order added. dispatch() takes the first match, so an earlier broad
// pattern shadows later ones until it runs out.
void DevServer::script(ScriptedAnswer answer)
{
    m_scripts.push_back(std::move(answer));
}

void DevServer::clearScripts()
{
    m_scripts.clear();
}

void DevServer::clearRequests()
{
    m_requests.clear();
}

// Forwards and route handlers stay; only scripts, the log and BackEnd's data go back to the start.
void DevServer::reset()
{
    clearScripts();
    clearRequests();
    m_backEnd->reset();
}

void DevServer::addRouteHandler(std::shared_ptr<RouteHandler> handler)
{
    m_handlers.push_back(std::move(handler));
}

// The network manager is created on the first forward, which is why pass() can use it unchecked.
// Prefixes are tried in the order added.
void DevServer::forward(const QString &prefix, const QUrl &upstream)
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    m_forwards.emplace_back(prefix, upstream);
}

// The upstream URL keeps its scheme, host and port, while the path and query are copied encoded as
// received. The responder moves into a shared pointer so it lives until the reply finishes, and
// the guard skips writing if the client has gone. Only status, Content-Type and body come back. A
// reply without an HTTP status, such as a refused connection or the 20 s transfer timeout, becomes
// a 502.
void DevServer::pass(const QHttpServerRequest &request, const QUrl &upstream, QHttpServerResponder &&responder)
{
    QUrl url = upstream;
    url.setPath(request.url().path(QUrl::FullyEncoded), QUrl::StrictMode);
    url.setQuery(request.url().query(QUrl::FullyEncoded), QUrl::StrictMode);
    QNetworkRequest out(url);
    // The transport's own headers are the network manager's business.
    static const QList<QByteArray> own{"host", "content-length", "connection", "accept-encoding", "transfer-encoding"};
    for (const auto &[name, value] : request.headers())
        if (!own.contains(name.toLower()))
            out.setRawHeader(name, value);
    out.setTransferTimeout(20000);
    QNetworkReply *reply = m_network->sendCustomRequest(out, methodName(request.method()), request.body());
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    QPointer<QTcpSocket> guard = held->socket();
    connect(reply, &QNetworkReply::finished, this, [reply, held, guard] {
        reply->deleteLater();
        DevReply answer;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            answer.status = status.toInt();
            answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
            answer.body = reply->isOpen() ? reply->readAll() : QByteArray();
        } else {
            answer = DevReply::error(502, QStringLiteral("UPSTREAM_UNAVAILABLE"), reply->errorString());
        }
        if (guard && guard->state() == QAbstractSocket::ConnectedState)
            writeReply(*held, answer);
    });
}

// Matches the path after the prefix and the exact upper-case method. Anything else, including a
// known name with another method, returns nullopt, which dispatch() turns into a 404.
std::optional<DevReply> DevServer::control(const DevRequest &request)
{
    const QString what = request.path.mid(kControlPrefix.size());
    if (what == QLatin1String("script") && request.method == "POST") {
        // Parsing without exceptions yields a discarded value on bad JSON; that is not an object,
        // so it gets the 400.
        nlohmann::json body = nlohmann::json::parse(request.body.begin(), request.body.end(), nullptr, false);
        if (!body.is_object())
            return DevReply::error(400, QStringLiteral("BAD_SCRIPT"), QStringLiteral("a script is a JSON object"));
        script(ScriptedAnswer::fromJson(body));
        // The count covers all scripts now pending, this one included.
        return DevReply::json(200, {{"scripts", m_scripts.size()}});
    }
    if (what == QLatin1String("requests") && request.method == "GET") {
        nlohmann::json list = nlohmann::json::array();
        for (const DevRequest &r : m_requests)
            list.push_back(r.toJson());
        return DevReply::json(200, {{"requests", list}});
    }
    if (what == QLatin1String("requests") && request.method == "DELETE") {
        clearRequests();
        return DevReply::json(200, nlohmann::json::object());
    }
    if (what == QLatin1String("state") && request.method == "GET")
        return DevReply::json(200, m_backEnd->state());
    if (what == QLatin1String("reset") && request.method == "POST") {
        reset();
        return DevReply::json(200, nlohmann::json::object());
    }
    return std::nullopt;
}

// Handlers run in the order added and the first non-empty reply wins, so they shadow BackEnd's
// routes.
DevReply DevServer::route(const DevRequest &request)
{
    for (const auto &handler : m_handlers) {
        if (std::optional<DevReply> reply = handler->handle(request))
            return *reply;
    }
    if (std::optional<DevReply> reply = m_backEnd->handle(request))
        return *reply;
    return DevReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No route for %1 %2")
                                                                 .arg(QString::fromLatin1(request.method), request.path));
}

// Forwards skip logging and scripting. Control routes are answered before logging. Only then is
// the request recorded, so the log also holds requests that got no answer or a closed connection.
void DevServer::dispatch(const QHttpServerRequest &httpRequest, QHttpServerResponder &&responder)
{
    for (const auto &[prefix, upstream] : m_forwards) {
        if (httpRequest.url().path().startsWith(prefix)) {
            pass(httpRequest, upstream, std::move(responder));
            return;
        }
    }
    DevRequest request = toDevRequest(httpRequest);
    QTcpSocket *socket = responder.socket();

    if (request.path.startsWith(kControlPrefix)) {
        writeReply(responder, control(request).value_or(DevReply::error(404, QStringLiteral("NOT_FOUND"),
                                                                        QStringLiteral("unknown control route"))));
        return;
    }
    m_requests.push_back(request);
    if (m_requests.size() > kRequestLogLimit)
        m_requests.pop_front();

    std::optional<ScriptedAnswer> scripted;
    // The first matching script is used. A positive count is decremented and the script erased at
    // zero, so times 2 answers two requests, while 0 or less never expires. The erase invalidates
    // `it`, hence the immediate break.
    for (auto it = m_scripts.begin(); it != m_scripts.end(); ++it) {
        if (!it->matches(request))
            continue;
        scripted = *it;
        if (it->times > 0 && --it->times == 0)
            m_scripts.erase(it);
        break;
    }

    // The QPointer turns null if the socket is destroyed before a delayed reply is due; `socket`
    // was read before the responder could be moved away.
    QPointer<QTcpSocket> guard = socket;
    // The connection is dropped with no status line, so the client sees it end with no answer.
    if (scripted && scripted->action == ScriptedAnswer::Action::close) {
        socket->disconnectFromHost();
        return;
    }
    // The responder is owned by a one-shot disconnected slot, so it is destroyed only when the
    // client hangs up.
    if (scripted && scripted->action == ScriptedAnswer::Action::noAnswer) {
        // Keep the responder until the client hangs up; nothing is ever written.
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [held]() mutable { held.reset(); },
                         Qt::SingleShotConnection);
        return;
    }
    // A scripted reply replaces routing entirely, so scripted requests never reach the handlers or
    // BackEnd.
    const DevReply reply = scripted ? scripted->reply : route(request);
    if (!scripted || scripted->delay.count() <= 0) {
        writeReply(responder, reply);
        return;
    }
    // A late answer goes out only while the client is still connected.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    // The delay is scheduled on tk::Clock::current() rather than a real timer, so it follows
    // whichever clock is current.
    tk::Clock::current().schedule(scripted->delay, [held, guard, reply] {
        if (guard && guard->state() == QAbstractSocket::ConnectedState)
            writeReply(*held, reply);
    });
}


} // namespace devserver

#pragma once

#include <QHttpServer>
#include <QByteArray>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QTcpSocket;

namespace devserver {

class BackEnd;

// One request as the server received it.
struct DevRequest {
    QByteArray method;
    QString path;
    std::vector<std::pair<QString, QString>> query; // decoded, in the order sent
    std::map<QByteArray, QByteArray> headers;       // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
    std::optional<QString> queryValue(const QString &name) const;
    bool hasQuery(const QString &name) const { return queryValue(name).has_value(); }

    nlohmann::json toJson() const;
    static DevRequest fromJson(const nlohmann::json &json);
};

// An answer to write.
struct DevReply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;

    static DevReply json(int status, const nlohmann::json &body);
    // {"error": {"code": code, "message": message}} (+ `extra` members inside "error").
    static DevReply error(int status, const QString &code, const QString &message,
                          const nlohmann::json &extra = nlohmann::json::object());
};

// A scripted answer for tests: the next `times` requests that match `method` and `path` get it.
struct ScriptedAnswer {
    enum class Action { answer, noAnswer, close };

    QByteArray method;  // empty: any method
    QString path;       // exact path; a trailing "*" matches any path with that beginning
    Action action = Action::answer;
    DevReply reply;
    std::chrono::milliseconds delay{0};
    int times = 1;      // 0: until the scripts are cleared

    bool matches(const DevRequest &request) const;
    nlohmann::json toJson() const;
    static ScriptedAnswer fromJson(const nlohmann::json &json);
};

// Serves extra routes ahead of the back end, synchronously (for instance a fake of the authentication service).
class RouteHandler {
public:
    virtual ~RouteHandler() = default;
    virtual std::optional<DevReply> handle(const DevRequest &request) = 0;
};

// The development back end: the console's REST API over a built-in data set, on 127.0.0.1 only.
// Tests script answers (status, body, delay, no answer, close) and read what it received,
// either directly or through the control routes under "/_control/".
class DevServer : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString projectId = QStringLiteral("demo-quorvin");
        QString dataFile; // empty: the built-in data set
        std::optional<QSslConfiguration> tls;
    };

    DevServer();
    explicit DevServer(Options options, QObject *parent = nullptr);
    ~DevServer() override;

    // Listens on 127.0.0.1:`port` (0: any free port). Returns the port, 0 on failure.
    quint16 start(quint16 port = 0);
    quint16 port() const { return m_port; }
    QUrl url() const;

    void script(ScriptedAnswer answer);
    void clearScripts();
    const std::deque<DevRequest> &requests() const { return m_requests; }
    void clearRequests();
    // Scripts, the request log and the back end's state back to the start.
    void reset();

    void addRouteHandler(std::shared_ptr<RouteHandler> handler);
    // Requests whose path begins with `prefix` go on to `upstream` (scheme, host and port) as
    // they came, and its answers come back as they are (502 when it does not answer). Like the
    // routes of http(), they are neither scripted nor logged.
    void forward(const QString &prefix, const QUrl &upstream);
    // The HTTP server itself, for routes of its own (they are served ahead of everything else,
    // without scripting or logging).
    QHttpServer &http() { return *m_http; }
    BackEnd &backEnd() { return *m_backEnd; }

private:
    // Every request that no route() of the server takes (routes serve the authentication fake).
    void dispatch(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    std::optional<DevReply> control(const DevRequest &request);
    void pass(const QHttpServerRequest &request, const QUrl &upstream, QHttpServerResponder &&responder);
    DevReply route(const DevRequest &request);

    Options m_options;
    QHttpServer *m_http;
    quint16 m_port = 0;
    std::unique_ptr<BackEnd> m_backEnd;
    std::vector<std::shared_ptr<RouteHandler>> m_handlers;
    std::vector<std::pair<QString, QUrl>> m_forwards;
    QNetworkAccessManager *m_network = nullptr;
    std::vector<ScriptedAnswer> m_scripts;
    std::deque<DevRequest> m_requests;
};

} // namespace devserver

/*
 * Lets tests drive a dev server the same way, whether it runs in the test's own process or as a
 * child process. In-process, each call goes straight to the DevServer. With a child process, each
 * call is sent as an HTTP request to the server's /_control/ routes and blocks until the reply.
 * All scripting helpers build a ScriptedAnswer and pass it through script(). Both start functions
 * return null on failure, so callers must check the result before use.
 */
#include "dev_server_control.h"

#include "back_end.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

namespace devserver {

std::unique_ptr<DevServerControl> DevServerControl::startInProcess(DevServer::Options options)
{
    std::unique_ptr<DevServerControl> control(new DevServerControl);
    control->m_server = std::make_unique<DevServer>(std::move(options));
    // Port 0 asks for any free port. A result of 0 means listening failed, and null is returned.
    if (control->m_server->start(0) == 0)
        return nullptr;
    control->m_url = control->m_server->url();
    return control;
}

std::unique_ptr<DevServerControl> DevServerControl::startProcess(QStringList arguments, QString program)
{
    std::unique_ptr<DevServerControl> control(new DevServerControl);
    control->m_process = std::make_unique<QProcess>();
    control->m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A free port unless the arguments name one.
    if (!arguments.contains(QStringLiteral("--port")))
        arguments = QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments;
    control->m_process->start(program.isEmpty() ? QStringLiteral(QRV_DEVSERVER_PROGRAM) : program, arguments);
    // Waits up to 10 s for the start, then up to 10 s for each chunk of output. Output is gathered
    // until it holds "listening on <url>" and a newline. A 10 s silence or the child's exit gives
    // null.
    if (!control->m_process->waitForStarted(10000))
        return nullptr;
    static const QRegularExpression listening(QStringLiteral(R"(listening on (\S+))"));
    QByteArray output;
    while (control->m_process->waitForReadyRead(10000)) {
        output += control->m_process->readAll();
        const QRegularExpressionMatch m = listening.match(QString::fromUtf8(output));
        if (m.hasMatch() && output.contains('\n')) {
            control->m_url = QUrl(m.captured(1));
            // Only the child-process mode gets a network manager. In-process calls are all served
            // by m_server and never reach call().
            control->m_network = std::make_unique<QNetworkAccessManager>();
            return control;
        }
    }
    return nullptr;
}

DevServerControl::~DevServerControl()
{
    // Asks the child to end, kills it if it hasn't exited after 5 s, and then waits up to 5 s
    // more.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000))
            m_process->kill();
        m_process->waitForFinished(5000);
    }
}

nlohmann::json DevServerControl::call(const QByteArray &method, const QString &route, const QByteArray &body) const
{
    // route is resolved against the server's root URL, so "state" becomes <url>/_control/state.
    QNetworkRequest request(m_url.resolved(QUrl(QStringLiteral("/_control/") + route)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = m_network->sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A local event loop blocks until the reply finishes. It is skipped when the reply is already
    // finished, because no finished signal would then arrive.
    if (!reply->isFinished())
        loop.exec();
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    // Network and HTTP errors throw. A successful body that isn't JSON comes back as a discarded
    // value.
    if (reply->error() != QNetworkReply::NoError)
        throw std::runtime_error("dev server control: " + reply->errorString().toStdString());
    return nlohmann::json::parse(answer.begin(), answer.end(), nullptr, false);
}

void DevServerControl::script(const ScriptedAnswer &answer)
{
    if (m_server)
        m_server->script(answer);
    else
        call("POST", QStringLiteral("script"), QByteArray::fromStdString(answer.toJson().dump()));
}

void DevServerControl::answer(const QByteArray &method, const QString &path, int status, const nlohmann::json &body,
                              int times)
{
    answerRaw(method, path, status, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()),
              "application/json", times);
}

void DevServerControl::answerRaw(const QByteArray &method, const QString &path, int status, const QByteArray &body,
                                 const QByteArray &contentType, int times)
{
    ScriptedAnswer a;
    a.method = method;
    a.path = path;
    a.reply.status = status;
    a.reply.body = body;
    // Without a body, no content type is sent.
    a.reply.contentType = body.isEmpty() ? QByteArray() : contentType;
    a.times = times;
    script(a);
}

namespace {

ScriptedAnswer withAction(const QByteArray &method, const QString &path, ScriptedAnswer::Action action, int times)
{
    ScriptedAnswer a;
    a.method = method;
    a.path = path;
    a.action = action;
    a.times = times;
    return a;
}

} // namespace

void DevServerControl::noAnswer(const QByteArray &method, const QString &path, int times)
{
    script(withAction(method, path, ScriptedAnswer::Action::noAnswer, times));
}

void DevServerControl::closeConnection(const QByteArray &method, const QString &path, int times)
{
    script(withAction(method, path, ScriptedAnswer::Action::close, times));
}

std::vector<DevRequest> DevServerControl::requests() const
{
    if (m_server)
        return {m_server->requests().begin(), m_server->requests().end()};
    std::vector<DevRequest> list;
    for (const auto &item : call("GET", QStringLiteral("requests")).value("requests", nlohmann::json::array()))
        list.push_back(DevRequest::fromJson(item));
    return list;
}

std::vector<DevRequest> DevServerControl::requestsTo(const QString &path) const
{
    std::vector<DevRequest> list;
    // Keeps only requests whose path equals `path` exactly, in the order they were recorded.
    for (DevRequest &r : requests()) {
        if (r.path == path)
            list.push_back(std::move(r));
    }
    return list;
}

void DevServerControl::clearRequests()
{
    if (m_server)
        m_server->clearRequests();
    else
        call("DELETE", QStringLiteral("requests"));
}

void DevServerControl::reset()
{
    if (m_server)
        m_server->reset();
    else
        call("POST", QStringLiteral("reset"));
}

nlohmann::json DevServerControl::state() const
{
    if (m_server)
        return m_server->backEnd().state();
    return call("GET", QStringLiteral("state"));
}

} // namespace devserver

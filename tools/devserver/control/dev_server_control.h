#pragma once

#include "dev_server.h"

#include <QProcess>

#include <memory>

class QNetworkAccessManager;

namespace devserver {

// Test-side handle on a development back end, either in this process or as a child process of
// the qrv-devserver program. Both are scripted and read the same way.
class DevServerControl {
public:
    // A server in this process on a free port. Its delays run on the current tk::Clock.
    static std::unique_ptr<DevServerControl> startInProcess(DevServer::Options options = {});
    // The program as a child process (the build's own program unless given), on a free port
    // unless `arguments` hold "--port N". Returns null when it does not start.
    static std::unique_ptr<DevServerControl> startProcess(QStringList arguments = {}, QString program = {});

    ~DevServerControl();
    DevServerControl(const DevServerControl &) = delete;
    DevServerControl &operator=(const DevServerControl &) = delete;

    QUrl url() const { return m_url; }
    QString baseUrl() const { return m_url.toString(); }
    // The in-process server (null for a child process).
    DevServer *server() const { return m_server.get(); }
    QProcess *process() const { return m_process.get(); }

    void script(const ScriptedAnswer &answer);
    // The next `times` matching requests are answered with `status` and `body` (JSON).
    void answer(const QByteArray &method, const QString &path, int status, const nlohmann::json &body = nullptr,
                int times = 1);
    // The same with a body of exact bytes and media type.
    void answerRaw(const QByteArray &method, const QString &path, int status, const QByteArray &body,
                   const QByteArray &contentType, int times = 1);
    // The next matching request is read and never answered.
    void noAnswer(const QByteArray &method, const QString &path, int times = 1);
    // The next matching request makes the server close the connection without answering.
    void closeConnection(const QByteArray &method, const QString &path, int times = 1);

    std::vector<DevRequest> requests() const;
    // The requests received for `path`, in order.
    std::vector<DevRequest> requestsTo(const QString &path) const;
    void clearRequests();
    void reset();
    // What the back end holds now (BackEnd::state()).
    nlohmann::json state() const;

private:
    DevServerControl() = default;
    nlohmann::json call(const QByteArray &method, const QString &route, const QByteArray &body = {}) const;

    std::unique_ptr<DevServer> m_server;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QUrl m_url;
};

} // namespace devserver

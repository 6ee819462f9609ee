/*
 * Runs the authentication emulator as a child process for tests and talks to it over HTTP. start()
 * checks that the installed program exists, writes a config with three free loopback ports into a
 * temporary folder, and launches the program with its config and temp folders pointed there. It
 * then polls the auth port with callPeer() until any HTTP answer comes or the deadline passes.
 * callPeer() sends each request through one shared QNetworkAccessManager and blocks in a local
 * event loop until the reply finishes. stop() asks the process to end and kills it if it does not,
 * and the account methods post to the emulator's REST paths.
 */
#include "auth_emulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>
#include <QFileInfo>

#include <array>
#include <csignal>
#include <memory>
#include <optional>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#ifndef QRV_AUTH_EMULATOR_DIR
#error "QRV_AUTH_EMULATOR_DIR names the folder of the emulator's package.json"
#endif

namespace {

// Loaded, the emulator answers within 11 to 18 s; a machine busy with a parallel build may need more.
constexpr int kReadyDeadlineMs = 120000;
// Grace period after terminate() before stop() falls back to kill().
constexpr int kStopDeadlineMs = 15000;

QString emulatorProgram()
{
    // The local install's launcher, found relative to the package folder fixed at build time.
    return QDir(QStringLiteral(QRV_AUTH_EMULATOR_DIR)).filePath(QStringLiteral("node_modules/.bin/firebase"));
}

// Three distinct free ports on 127.0.0.1 (held together while chosen, so none repeats).
std::optional<std::array<quint16, 3>> freePorts()
{
    // All three servers keep listening until the function returns, so the OS cannot give the same
    // port twice; destroying the array frees the ports again for the emulator.
    QTcpServer servers[3];
    std::array<quint16, 3> ports{};
    for (int i = 0; i < 3; ++i) {
        // Port 0 asks the OS for any free port; if any listen fails, the servers already opened
        // close on return.
        if (!servers[i].listen(QHostAddress::LocalHost, 0))
            return std::nullopt;
        ports[i] = servers[i].serverPort();
    }
    return ports;
}

// One manager for the whole run: a reply whose manager is gone never finishes.
std::unique_ptr<QNetworkAccessManager> &manager()
{
    // Built lazily by network() and dropped by releasePeerNetwork(); network() builds a new one if
    // it is used again after a release.
    static std::unique_ptr<QNetworkAccessManager> manager;
    return manager;
}

QNetworkAccessManager &network()
{
    if (!manager())
        manager() = std::make_unique<QNetworkAccessManager>();
    return *manager();
}

} // namespace

void releasePeerNetwork() { manager().reset(); }

QString PeerAnswer::errorMessage() const
{
    // Any body not shaped as {"error": {"message": ...}}, including an array or a null value,
    // gives an empty text.
    if (!json.is_object() || !json.contains("error") || !json["error"].is_object())
        return {};
    // A missing "message" key gives a null json, and a message that is not a string also gives an
    // empty text.
    const auto &message = json["error"].value("message", nlohmann::json());
    return message.is_string() ? QString::fromStdString(message.get<std::string>()) : QString();
}

PeerAnswer callPeer(const QByteArray &method, const QString &url, const QByteArray &contentType, const QByteArray &body,
                    const QByteArray &authorization)
{
    QNetworkRequest request{QUrl(url)};
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    // A transfer with no progress for 20000 ms is aborted, so the reply finishes without an HTTP
    // status.
    request.setTransferTimeout(20000);
    // sendCustomRequest() takes any verb, so the same path serves GET, POST and DELETE.
    QNetworkReply *reply = network().sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // exec() only ends on finished(); the check keeps a reply that is already finished from
    // leaving the loop waiting.
    if (!reply->isFinished())
        loop.exec();
    PeerAnswer answer;
    // With no HTTP answer (refused, timed out) the attribute is invalid and toInt() gives 0, which
    // start() reads as not ready yet.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->isOpen() ? reply->readAll() : QByteArray();
    // Parsing without exceptions yields a discarded value for a body that is not JSON, for example
    // an HTML page; it is then replaced by null.
    answer.json = nlohmann::json::parse(answer.body.begin(), answer.body.end(), nullptr, false);
    if (answer.json.is_discarded())
        answer.json = nlohmann::json();
    // Freed on a later pass of the event loop, while the long-lived manager still exists.
    reply->deleteLater();
    return answer;
}

AuthEmulator::AuthEmulator()
{
    // stderr joins stdout, so both end up in emulator.log.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

AuthEmulator::~AuthEmulator()
{
    // Keeps the child from outliving the fixture.
    if (isRunning())
        stop();
}

QString AuthEmulator::missingRuntime()
{
    // Only looks for node on PATH; a broken install is found by start().
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        return QStringLiteral("Node.js is not installed (no node on PATH): the authentication emulator cannot run here");
    return {};
}

bool AuthEmulator::start(QString *error)
{
    // Stores the reason only when the caller passed a place for it, and always returns false.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!QFileInfo(emulatorProgram()).isExecutable())
        return fail(QStringLiteral("The authentication emulator is not installed (%1 is missing): run scripts/install-deps")
                        .arg(emulatorProgram()));
    // cfg and tmp become XDG_CONFIG_HOME and TMPDIR below; all of it is removed together with the
    // temporary folder.
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkpath(QStringLiteral("cfg")) || !QDir(m_dir.path()).mkpath(QStringLiteral("tmp")))
        return fail(QStringLiteral("No temporary folder for the emulator"));
    const auto ports = freePorts();
    if (!ports)
        return fail(QStringLiteral("No free ports on 127.0.0.1"));
    // Only the auth port is kept; the hub and logging ports appear only in the config.
    m_authPort = (*ports)[0];

    // With ports {40001, 40002, 40003}, auth listens on 40001, the hub on 40002 and logging on
    // 40003, all on 127.0.0.1.
    const nlohmann::json config{
        {"emulators",
         {{"auth", {{"host", "127.0.0.1"}, {"port", (*ports)[0]}}},
          {"hub", {{"host", "127.0.0.1"}, {"port", (*ports)[1]}}},
          {"logging", {{"host", "127.0.0.1"}, {"port", (*ports)[2]}}},
          {"ui", {{"enabled", false}}},
          {"singleProjectMode", true}}}};
    QFile file(m_dir.filePath(QStringLiteral("firebase.json")));
    // write() returns -1 on failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::fromStdString(config.dump())) < 0)
        return fail(QStringLiteral("The emulator's configuration could not be written"));
    file.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NO_UPDATE_NOTIFIER"), QStringLiteral("1"));
    // Keeps the emulator's own config and temp files inside the temporary folder instead of the
    // user's home.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("cfg")));
    environment.insert(QStringLiteral("TMPDIR"), m_dir.filePath(QStringLiteral("tmp")));
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(m_dir.path());
    // Read back by outputTail() for error messages.
    m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("emulator.log")));
#ifdef __linux__
    // Should this test die, the emulator goes with it.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    // Started before launch, so startUpMilliseconds() includes process start.
    QElapsedTimer clock;
    clock.start();
    // The program itself (a node script), not npx, so that the pid is the emulator's own.
    m_process.start(emulatorProgram(), {QStringLiteral("emulators:start"), QStringLiteral("--only"), QStringLiteral("auth"),
                                        QStringLiteral("--project"), QString::fromLatin1(kProject)});
    // Allows up to 10 s for the process to launch, separate from the readiness deadline.
    if (!m_process.waitForStarted(10000))
        return fail(QStringLiteral("The authentication emulator did not start: %1").arg(m_process.errorString()));
    // Recorded as soon as the process is up and left unchanged by stop().
    m_pid = m_process.processId();

    // Ready once its address answers at all.
    while (clock.elapsed() < kReadyDeadlineMs) {
        // A process that already ended is reported at once, with its exit code and log tail,
        // instead of being polled until the deadline.
        if (!isRunning())
            return fail(QStringLiteral("The authentication emulator ended before it was ready (exit status %1):\n%2")
                            .arg(m_process.exitCode())
                            .arg(outputTail()));
        // Any HTTP status, even 404 for "/", counts as ready.
        if (callPeer("GET", url(QStringLiteral("/"))).status != 0) {
            m_startUpMs = clock.elapsed();
            return true;
        }
        // A 200 ms pause that keeps processing events, so one round is a probe plus 200 ms.
        QEventLoop pause;
        QTimer::singleShot(200, &pause, &QEventLoop::quit);
        pause.exec();
    }
    const QString tail = outputTail();
    // A process that is still running but never answered is stopped before reporting the failure.
    stop();
    // 120000 / 1000 gives "120 s" in the message.
    return fail(QStringLiteral("The authentication emulator did not answer within %1 s:\n%2").arg(kReadyDeadlineMs / 1000).arg(tail));
}

bool AuthEmulator::stop()
{
    // Nothing running counts as a clean end.
    if (!isRunning())
        return true;
    m_process.terminate();
    if (m_process.waitForFinished(kStopDeadlineMs))
        return true;
    // Reached only when SIGTERM did not end it within 15 s; the result is false even if the kill
    // works.
    m_process.kill();
    m_process.waitForFinished(5000);
    return false;
}

QString AuthEmulator::outputTail() const
{
    QFile log(m_dir.filePath(QStringLiteral("emulator.log")));
    if (!log.open(QIODevice::ReadOnly))
        return QStringLiteral("(no output)");
    const QByteArray bytes = log.readAll();
    // The last 3000 bytes of the log, or all of it when shorter.
    return QString::fromUtf8(bytes.right(3000));
}

bool AuthEmulator::deleteAllUsers()
{
    // True only for status 200; a request with no answer gives status 0 and so false.
    return callPeer("DELETE", url(QStringLiteral("/emulator/v1/projects/%1/accounts").arg(QLatin1String(kProject)))).status == 200;
}

bool AuthEmulator::deleteUser(const QString &uid)
{
    const nlohmann::json body{{"localId", uid.toStdString()}};
    // The "Bearer owner" header goes out as it is; success again means status 200.
    return callPeer("POST", url(QStringLiteral("/identitytoolkit.googleapis.com/v1/projects/%1/accounts:delete").arg(QLatin1String(kProject))),
                    "application/json", QByteArray::fromStdString(body.dump()), "Bearer owner")
               .status
        == 200;
}

bool AuthEmulator::setUserDisabled(const QString &uid, bool disabled)
{
    const nlohmann::json body{{"localId", uid.toStdString()}, {"disableUser", disabled}};
    // disableUser carries the flag as given, so the same call both disables and enables an
    // account.
    return callPeer("POST", url(QStringLiteral("/identitytoolkit.googleapis.com/v1/projects/%1/accounts:update").arg(QLatin1String(kProject))),
                    "application/json", QByteArray::fromStdString(body.dump()), "Bearer owner")
               .status
        == 200;
}

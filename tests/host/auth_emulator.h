#pragma once

// The authentication service's emulator as the peer of a test run: firebase-tools, installed under
// tools/auth_emulator/ by scripts/install-deps, started as a child process on free loopback ports
// and stopped by its process id.

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// One answer of a REST peer, read in full.
struct PeerAnswer {
    int status = 0; // 0: no answer
    QByteArray body;
    nlohmann::json json; // discarded when the body is not JSON

    // The error answer's "error" -> "message" (empty when there is none).
    QString errorMessage() const;
};

// A request to a peer on loopback, answered within 20 s. `authorization` goes out as it is.
PeerAnswer callPeer(const QByteArray &method, const QString &url, const QByteArray &contentType = {},
                    const QByteArray &body = {}, const QByteArray &authorization = {});
// Ends the network manager that callPeer() uses. Call it once the tests have run, while the
// application object still stands: left to the application's own teardown, the manager goes after
// the application has begun to end, and its network thread may then deliver an event to an
// application that is no longer there.
void releasePeerNetwork();

class AuthEmulator {
public:
    static constexpr const char *kProject = "demo-quorvin";

    AuthEmulator();
    ~AuthEmulator();
    AuthEmulator(const AuthEmulator &) = delete;
    AuthEmulator &operator=(const AuthEmulator &) = delete;

    // What keeps the emulator from running on this machine at all (no Node.js), or an empty text.
    // With Node.js present, a missing or broken installation is a failure of start(), not this.
    static QString missingRuntime();

    // Starts the emulator and waits until it answers; on failure `error` says why, with the end of
    // its output.
    bool start(QString *error);
    // Asks it to end (SIGTERM to its pid) and waits; a process that does not end is killed.
    // True when it ended by itself.
    bool stop();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_authPort); }
    QString url(const QString &path) const { return QStringLiteral("http://") + host() + path; }
    qint64 pid() const { return m_pid; }
    qint64 startUpMilliseconds() const { return m_startUpMs; }

    // The emulator's administration of accounts (each true when it agreed).
    bool deleteAllUsers();
    bool deleteUser(const QString &uid);
    bool setUserDisabled(const QString &uid, bool disabled);

private:
    QString outputTail() const;

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_authPort = 0;
    qint64 m_pid = 0;
    qint64 m_startUpMs = 0;
};

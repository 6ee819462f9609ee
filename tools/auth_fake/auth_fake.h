#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QTcpSocket;

// The authentication service's REST API as its emulator serves it, under the emulator's paths:
//
//   POST /identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=K   JSON {"token", "returnSecureToken"}
//   POST /securetoken.googleapis.com/v1/token?key=K                                form grant_type=refresh_token&refresh_token=…
//   POST /identitytoolkit.googleapis.com/v1/accounts:lookup?key=K                   JSON {"idToken"}
//
// It answers as the emulator does (status, error message and the shape of each answer), which a
// test against the emulator itself compares case by case. Like the emulator it checks no
// signature: a custom token is a JWT whose payload names the uid and the service's audience (see
// customToken()), and its "claims" object ends up in the ID tokens; the ID tokens it issues are
// unsigned JWTs of the project. A refresh token is fixed per user: padded base64 of a JSON record
// naming the user and the project. Users come into being at their first sign-in. Failures can be
// scripted per endpoint, including no answer. Time comes from tk::Clock unless setClock() says
// otherwise.
class QrvAuthFake : public QObject {
    Q_OBJECT
public:
    enum class Endpoint { SignInWithCustomToken, Token, Lookup };

    // A scripted failure: an error answer with `message` (e.g. "INVALID_CUSTOM_TOKEN : …",
    // "CREDENTIAL_MISMATCH") and `status`, or, with `answer` false, no answer at all.
    struct Failure {
        QString message;
        int status = 400;
        bool answer = true;
    };
    static Failure noAnswer() { return Failure{{}, 0, false}; }

    static constexpr const char *kCustomTokenAudience =
        "https://identitytoolkit.googleapis.com/google.identity.identitytoolkit.v1.IdentityToolkit";

    explicit QrvAuthFake(QString projectId, QObject *parent = nullptr);
    ~QrvAuthFake() override;

    // Adds the three routes to `server`. The routes answer 503 once this object is gone.
    void install(QHttpServer &server);
    // Serves on a server of its own on 127.0.0.1 and an ephemeral port; answers "127.0.0.1:port",
    // or an empty text when it cannot listen.
    QString listen();

    const QString &projectId() const { return m_projectId; }
    // Every request must carry a non-empty API key (403 without one, as the emulator answers). A key
    // set here must be the one; another gets the service's own 400 "API key not valid…" (the
    // emulator takes any key).
    void setApiKey(QString key) { m_apiKey = std::move(key); }
    // Lifetime of the ID tokens issued from now on (default one hour).
    void setTokenLifetime(std::chrono::seconds lifetime) { m_tokenLifetime = lifetime; }
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // The next request to `endpoint` fails as told (one failure per request, in order).
    void failNext(Endpoint endpoint, Failure failure);

    bool hasUser(const QString &uid) const { return m_users.contains(uid); }
    void setUserDisabled(const QString &uid, bool disabled);
    // Deletes the user; its refresh token is then answered with INVALID_REFRESH_TOKEN, and it
    // becomes valid again if the user signs in anew, as with the emulator.
    void deleteUser(const QString &uid);

    // Answers the requests held by noAnswer() failures now, with a 503 error, skipping those whose
    // client has hung up meanwhile.
    void releaseHeld();

    int requestCount(Endpoint endpoint) const;
    int requestCount() const;
    // The tokens handed out so far, newest last (a refresh token once per sign-in or renewal).
    const QStringList &issuedIdTokens() const { return m_idTokens; }
    const QStringList &issuedRefreshTokens() const { return m_refreshTokenList; }

    // An unsigned custom token for `uid`.
    static QString customToken(const QString &uid, const QString &audience = QString::fromLatin1(kCustomTokenAudience));

private:
    struct User {
        bool disabled = false;
        qint64 createdAt = 0;     // ms since the epoch
        qint64 lastLoginAt = 0;   // ms since the epoch: the last sign-in
        qint64 lastRefreshAt = 0; // ms since the epoch: the last sign-in or renewal
    };
    struct Answer {
        int status = 200;
        QByteArray body;
    };

    void serve(Endpoint endpoint, const QHttpServerRequest &request, QHttpServerResponder &&responder);
    Answer answer(Endpoint endpoint, const QHttpServerRequest &request);
    Answer signInWithCustomToken(const QByteArray &body);
    Answer token(const QString &grantType, const QString &refreshToken);
    Answer lookup(const QByteArray &body);
    QString refreshTokenFor(const QString &uid, const nlohmann::json &claims) const;
    // The token part of a sign-in answer, or of a renewal answer in the Secure Token form.
    nlohmann::json tokensFor(const QString &uid, const nlohmann::json &claims, bool secureTokenForm);
    QDateTime now() const;

    QString m_projectId;
    QString m_apiKey;
    std::chrono::seconds m_tokenLifetime{3600};
    std::function<QDateTime()> m_now;
    std::map<Endpoint, std::deque<Failure>> m_failures;
    std::map<Endpoint, int> m_counts;
    QHash<QString, User> m_users;
    QStringList m_idTokens;
    QStringList m_refreshTokenList;
    // Requests deliberately left unanswered. The responder writes to a raw socket pointer, so the
    // socket is watched: once the client has hung up it must not be written to.
    struct Held {
        QPointer<QTcpSocket> socket;
        std::shared_ptr<QHttpServerResponder> responder;
    };
    std::vector<Held> m_held;
    std::unique_ptr<QHttpServer> m_ownServer;
};

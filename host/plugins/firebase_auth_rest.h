#pragma once

// moc cannot parse the C++20 headers that the coroutine library brings in; it needs none of them.
#ifndef Q_MOC_RUN
#include <tk/cancellation.h>
#include <tk/platform/firebase_auth.h>
#endif

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The authentication service's REST API as the bridge uses it: the sign-in with a custom token,
// the renewal of an ID token and the account's details, each answer decoded. A failure carries
// the service's text code (errorFromServiceMessage), "network-request-failed" when the service
// could not be reached or did not answer in time, and "internal-error" for any other answer.
//
// Requests go to the service's own hosts or, once an emulator is chosen, to the emulator, which
// serves both APIs on one address under the service's host names. The API key rides in the query
// of every request, so a redirect is never followed: an answer that redirects is a failure.
class FirebaseAuthRest {
public:
    struct Tokens {
        QString idToken;
        QString refreshToken;
        QDateTime expiry;
    };
    // The tokens of a sign-in and the user that they belong to.
    struct SignedIn {
        QString uid;
        Tokens tokens;
    };

    // `transferTimeout` covers a connection that cannot be made and an answer that does not come.
    explicit FirebaseAuthRest(std::chrono::milliseconds transferTimeout);
    ~FirebaseAuthRest();
    FirebaseAuthRest(const FirebaseAuthRest &) = delete;
    FirebaseAuthRest &operator=(const FirebaseAuthRest &) = delete;

    // The app whose API key the requests carry, and which they name for keys restricted to it.
    void setApp(const tk::FirebaseOptions &app);
    // "host:port" of the emulator; empty: the service itself.
    void setEmulatorHost(const QString &hostAndPort) { m_emulatorHost = hostAndPort; }
    const QString &emulatorHost() const { return m_emulatorHost; }

    QCoro::Task<tk::FirebaseResult<SignedIn>> signInWithCustomToken(QString customToken);
    // New tokens for `refreshToken`; std::nullopt in a success when the service answered without them.
    QCoro::Task<tk::FirebaseResult<std::optional<Tokens>>> renew(QString refreshToken);
    // The details of the account `uid`, whose ID token `idToken` is. An answer that does not list the
    // account gives a user with the uid alone.
    QCoro::Task<tk::FirebaseResult<tk::FirebaseUser>> lookup(QString idToken, QString uid);

    // The service's text code for an error message of its REST API ("INVALID_CUSTOM_TOKEN : …").
    static tk::FirebaseException errorFromServiceMessage(const QString &message);

    // Aborts the requests on their way; they, and any request asked for later, fail with
    // "app-deleted".
    void close();

private:
    enum class Endpoint { SignInWithCustomToken, Lookup, Token };
    struct Answer;

    QCoro::Task<Answer> post(Endpoint endpoint, QByteArray body);
    QUrl endpointUrl(Endpoint endpoint) const;
    // Made with the first request: a start with nobody signed in never needs one.
    QNetworkAccessManager &network();

    std::chrono::milliseconds m_transferTimeout;
    QString m_apiKey;
    QString m_appId;
    QString m_bundleId;
    QString m_emulatorHost;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QList<QPointer<QNetworkReply>> m_inFlight;
    tk::CancellationToken m_closing;
};

#pragma once

// moc cannot parse the C++20 headers that the coroutine library brings in; it needs none of them.
#ifndef Q_MOC_RUN
#include <tk/cancellation.h>
#include <tk/completer.h>
#include <tk/platform/firebase_auth.h>
#endif

#include "firebase_auth_shared.h"
#include "firebase_auth_user_store.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <vector>

class FirebaseAuthRest;

// The default app's signed-in user and its tokens, the way the service's own SDK keeps them: a
// sign-in with a custom token completes with the account's details; the ID token is renewed a
// little before it expires, one renewal at a time; a user whom the service no longer accepts is
// signed out; and every change of user is brought into the key store (FirebaseAuthUserStore), from
// which the next run restores the user.
//
// `changed` is called whenever a user signs in or out, including a sign-out forced by the service;
// a renewal is no change of user. Tokens are never logged.
class FirebaseAuthSession {
public:
    FirebaseAuthSession(FirebaseAuthRest &rest, FirebaseAuthUserStore &store, std::function<void()> changed);
    ~FirebaseAuthSession();
    FirebaseAuthSession(const FirebaseAuthSession &) = delete;
    FirebaseAuthSession &operator=(const FirebaseAuthSession &) = delete;

    std::optional<tk::FirebaseUser> user() const;
    // The signed-in user as the key store is to keep it.
    std::optional<KeptUser> keptUser() const;

    // The user that an earlier run kept, if any, is signed in again with fresh tokens. Without a
    // network the user stays signed in, and the next ID token tries again.
    QCoro::Task<> restore();
    QCoro::Task<tk::FirebaseResult<tk::FirebaseUser>> signInWithCustomToken(QString token);
    QCoro::Task<> signOut();
    // The ID token, renewed first when it expires soon (or when `forceRefresh`); std::nullopt,
    // without any request, when nobody is signed in.
    QCoro::Task<tk::FirebaseResult<std::optional<QString>>> idToken(bool forceRefresh);

    // Ends every wait for a renewal at once, with "app-deleted"; nothing is asked after.
    void close();

private:
    struct Session {
        QString uid;
        QString refreshToken;
        QString idToken;
        QDateTime idTokenExpiry; // invalid: no ID token yet
        tk::FirebaseUser user;
    };

    QCoro::Task<firebase_auth_bridge::Failure> refreshIdToken();
    void setSession(std::optional<Session> session, bool announce);

    FirebaseAuthRest &m_rest;
    FirebaseAuthUserStore &m_store;
    std::function<void()> m_changed;
    std::optional<Session> m_session;
    quint64 m_generation = 0; // changes whenever the session is replaced
    bool m_refreshing = false;
    std::vector<tk::Completer<firebase_auth_bridge::Failure>> m_refreshWaiters;
    tk::CancellationToken m_closing;
};

/*
 * Keeps the signed-in user's tokens and details, built from FirebaseAuthRest answers and written
 * through FirebaseAuthUserStore. restore(), signInWithCustomToken() and signOut() replace the
 * session through setSession(), which bumps m_generation. A renewal or lookup that was in flight
 * when the user changed therefore drops its answer. idToken() renews through refreshIdToken(),
 * which runs one renewal and parks later callers in m_refreshWaiters until it ends. close()
 * cancels m_closing, and the coroutines check their copy of that token after their awaits.
 */
#include "firebase_auth_session.h"

#include "firebase_auth_rest.h"

#include <tk/clock.h>

using namespace tk;
using namespace firebase_auth_bridge;

namespace {

// Like the service's SDK, an ID token is renewed a little before it expires, so that a request
// sent with it does not arrive after its end.
constexpr qint64 kRenewalHeadStartSeconds = 5 * 60;

// The service no longer accepts the user: the SDK signs such a user out.
bool isUserGone(const QString &code)
{
    // These codes end the session; others, such as network-request-failed, leave the user signed
    // in for a later try.
    return code == QLatin1String("user-token-expired") || code == QLatin1String("user-disabled")
        || code == QLatin1String("invalid-refresh-token") || code == QLatin1String("invalid-user-token");
}

} // namespace

FirebaseAuthSession::FirebaseAuthSession(FirebaseAuthRest &rest, FirebaseAuthUserStore &store, std::function<void()> changed)
    : m_rest(rest), m_store(store), m_changed(std::move(changed))
{
}

FirebaseAuthSession::~FirebaseAuthSession() { close(); }

void FirebaseAuthSession::close()
{
    m_closing.cancel();
    for (auto &waiter : std::exchange(m_refreshWaiters, {}))
        waiter.complete(appDeleted());
}

std::optional<FirebaseUser> FirebaseAuthSession::user() const
{
    return m_session ? std::optional(m_session->user) : std::nullopt;
}

std::optional<KeptUser> FirebaseAuthSession::keptUser() const
{
    if (!m_session)
        return std::nullopt;
    // The emulator host is kept with the user so that restore() can refuse a user kept against
    // other endpoints.
    return KeptUser{m_session->uid, m_session->refreshToken, m_rest.emulatorHost()};
}

void FirebaseAuthSession::setSession(std::optional<Session> session, bool announce)
{
    const bool hadUser = m_session.has_value();
    m_session = std::move(session);
    ++m_generation;
    // Every call bumps the generation, but m_changed runs only when a user was present before or
    // after; replacing nobody with nobody is silent.
    if (announce && (hadUser || m_session))
        m_changed();
}

QCoro::Task<> FirebaseAuthSession::restore()
{
    const CancellationToken closing = m_closing;
    // A close during the read ends the restore without touching the session.
    const std::optional<KeptUser> kept = co_await m_store.read();
    if (closing.isCancelled() || !kept)
        co_return;
    if (kept->uid.isEmpty() || kept->refreshToken.isEmpty() || kept->emulatorHost != m_rest.emulatorHost()) {
        // Unreadable, or a user of other endpoints (the emulator against the service): not ours to renew.
        qCInfo(lcFirebaseAuth) << "The stored user does not belong to these endpoints; it is dropped";
        // Syncing while no session is set brings the store in line with nobody being signed in.
        co_await m_store.sync();
        co_return;
    }

    const QString uid = kept->uid;
    Session session;
    session.uid = uid;
    session.refreshToken = kept->refreshToken;
    session.user.uid = uid;
    // Set unannounced and without an ID token (invalid expiry); refreshIdToken() below fills the
    // token in.
    setSession(std::move(session), false);
    // A user that the service no longer accepts is signed out by the renewal; after other failures
    // (no network) the user stays and the next ID token tries again.
    if (const Failure failure = co_await refreshIdToken()) {
        if (!closing.isCancelled() && m_session)
            qCInfo(lcFirebaseAuth).noquote() << "The stored user could not be renewed for now:" << failure->code;
        co_return;
    }
    if (closing.isCancelled() || !m_session)
        co_return;
    // A sign-in or sign-out during the lookup changes the generation and makes its answer stale.
    const quint64 generation = m_generation;
    const QString idToken = m_session->idToken;
    const FirebaseResult<FirebaseUser> account = co_await m_rest.lookup(idToken, uid);
    if (closing.isCancelled() || generation != m_generation)
        co_return;
    // A lookup failure that is not a lost user keeps the session with the uid-only user.
    if (!account.ok()) {
        if (isUserGone(account.error().code)) {
            setSession(std::nullopt, true);
            co_await m_store.sync();
        }
        co_return;
    }
    m_session->user = account.value();
    qCInfo(lcFirebaseAuth) << "Restored the signed-in user";
}

QCoro::Task<FirebaseResult<FirebaseUser>> FirebaseAuthSession::signInWithCustomToken(QString token)
{
    using Result = FirebaseResult<FirebaseUser>;
    const CancellationToken closing = m_closing;
    const FirebaseResult<FirebaseAuthRest::SignedIn> signedIn = co_await m_rest.signInWithCustomToken(token);
    if (closing.isCancelled())
        co_return Result::failure(appDeleted());
    if (!signedIn.ok())
        co_return Result::failure(signedIn.error());
    const FirebaseAuthRest::SignedIn grant = signedIn.value();

    // As the SDK does, the sign-in completes with the account's details.
    const FirebaseResult<FirebaseUser> account = co_await m_rest.lookup(grant.tokens.idToken, grant.uid);
    if (closing.isCancelled())
        co_return Result::failure(appDeleted());
    if (!account.ok())
        co_return Result::failure(account.error());

    const FirebaseUser user = account.value();
    // Announced, then synced, so the store holds the new refresh token before the caller receives
    // the user.
    setSession(Session{grant.uid, grant.tokens.refreshToken, grant.tokens.idToken, grant.tokens.expiry, user}, true);
    qCInfo(lcFirebaseAuth) << "Signed in";
    co_await m_store.sync();
    co_return Result::success(user);
}

QCoro::Task<> FirebaseAuthSession::signOut()
{
    if (m_session)
        qCInfo(lcFirebaseAuth) << "Signed out";
    setSession(std::nullopt, true);
    co_await m_store.sync();
}

QCoro::Task<FirebaseResult<std::optional<QString>>> FirebaseAuthSession::idToken(bool forceRefresh)
{
    using Result = FirebaseResult<std::optional<QString>>;
    const CancellationToken closing = m_closing;
    if (!m_session)
        co_return Result::success(std::nullopt);
    // Example: with an expiry of 12:04 and a clock at 12:00, 12:05 is not before 12:04, so the
    // token is renewed. At 11:58 the sum is 12:03, and the cached token is returned.
    const bool fresh = !m_session->idToken.isEmpty() && m_session->idTokenExpiry.isValid()
        && Clock::current().now().addSecs(kRenewalHeadStartSeconds) < m_session->idTokenExpiry;
    if (fresh && !forceRefresh)
        co_return Result::success(QString(m_session->idToken));
    const Failure failure = co_await refreshIdToken();
    if (closing.isCancelled())
        co_return Result::failure(appDeleted());
    if (failure)
        co_return Result::failure(*failure);
    // The renewal may have signed the user out, which gives a success without a token.
    co_return Result::success(m_session ? std::optional(QString(m_session->idToken)) : std::nullopt);
}

QCoro::Task<Failure> FirebaseAuthSession::refreshIdToken()
{
    const CancellationToken closing = m_closing;
    // A waiter gets the outcome of the renewal in progress, whether it succeeded or failed.
    if (m_refreshing) {
        // One renewal at a time; later callers share its outcome.
        Completer<Failure> shared;
        m_refreshWaiters.push_back(shared);
        co_return co_await shared;
    }
    if (!m_session)
        co_return std::nullopt;
    m_refreshing = true;
    const quint64 generation = m_generation;
    const QString refreshToken = m_session->refreshToken;
    const FirebaseResult<std::optional<FirebaseAuthRest::Tokens>> renewed = co_await m_rest.renew(refreshToken);
    if (closing.isCancelled())
        co_return appDeleted();

    Failure outcome = renewed.ok() ? Failure() : Failure(renewed.error());
    // A sign-in or sign-out meanwhile replaced the user: the answer is about a user no longer here.
    if (generation == m_generation && m_session) {
        if (outcome) {
            if (isUserGone(outcome->code)) {
                qCInfo(lcFirebaseAuth).noquote() << "The service no longer accepts the user (" + outcome->code
                                                        + "): signed out";
                setSession(std::nullopt, true);
                co_await m_store.sync();
                if (closing.isCancelled())
                    co_return outcome;
            }
        } else if (const std::optional<FirebaseAuthRest::Tokens> &tokens = renewed.value()) {
            // Only a rotated refresh token needs a store write; a new ID token alone lives in
            // memory.
            const bool rotated = tokens->refreshToken != m_session->refreshToken;
            m_session->idToken = tokens->idToken;
            m_session->refreshToken = tokens->refreshToken;
            m_session->idTokenExpiry = tokens->expiry;
            if (rotated) {
                co_await m_store.sync();
                if (closing.isCancelled())
                    co_return outcome;
            }
        } else {
            // A success without tokens is a failure for the caller but keeps the session.
            outcome = authError(firebase_auth::kInternalError, QStringLiteral("The renewal answer lacks its tokens"));
        }
    }
    // Cleared before the waiters complete, so a waiter that asks again starts a new renewal
    // instead of queueing behind a finished one.
    m_refreshing = false;
    for (auto &waiter : std::exchange(m_refreshWaiters, {}))
        waiter.complete(outcome);
    co_return outcome;
}

/*
 * Loads the signed-in member's profile over HTTP and publishes it as the notifier's state, or
 * clears the session and publishes none. Both coroutines hold a shared pointer to the notifier
 * across their waits, so it outlives a provider that releases it.
 */
#include "core/providers/auth/current_user_provider.h"

#include "core/utils/logger.h"

CurrentUserNotifier::CurrentUserNotifier(std::shared_ptr<SessionService> session, std::shared_ptr<HttpService> http)
    : StateNotifier(std::nullopt, tk::Notify::Always), session(std::move(session)), http(std::move(http))
{
}

QCoro::Task<> CurrentUserNotifier::loadCurrentUser()
{
    const std::shared_ptr<CurrentUserNotifier> self = shared_from_this();
    const std::optional<QString> token = co_await self->session->getSessionToken();
    if (!token)
        co_return;

    // The failure is kept and handled after the catch block, because the language does not allow
    // co_await inside a handler.
    std::exception_ptr failure;
    bool unauthorized = false;
    std::optional<HttpResponse> response;
    try {
        response = co_await self->http->get(QStringLiteral("/v1/profile/me"), true);
    } catch (const HttpFailure &httpFailure) {
        failure = std::current_exception();
        unauthorized = httpFailure.kind() == HttpFailureKind::badResponse && httpFailure.response()
            && httpFailure.response()->statusCode == 401;
    }
    if (failure) {
        if (unauthorized)
            co_await self->destroy();
        else
            self->setState(self->user);
        std::rethrow_exception(failure);
    }
    // A non-200 answer that did not throw, such as 204, leaves the state and the kept profile
    // unchanged.
    if (response->statusCode != 200)
        co_return;
    // Walks data.user of the body; a missing or wrongly kinded part fails in the reader, and that
    // failure is rethrown with nothing changed.
    const JsonObjectReader profile = JsonObjectReader(response->data, {}).object("data").object("user");
    self->user = CurrentUser::fromJson(profile.json(), profile.path());
    self->setState(self->user);
}

QCoro::Task<> CurrentUserNotifier::destroy()
{
    const std::shared_ptr<CurrentUserNotifier> self = shared_from_this();
    // Nobody stays published because the key store cannot be reached; the failure is logged.
    try {
        co_await self->session->clearSessionToken();
    } catch (const std::exception &failure) {
        CustomLog::warning(QStringLiteral("CurrentUserNotifier.destroy: the session token could not be deleted: ")
                           + QString::fromUtf8(failure.what()));
    }
    self->setState(std::nullopt);
}

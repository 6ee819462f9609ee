#include "core/services/http/http-interceptors/auth_interceptor.h"

#include <QVariantMap>

AuthInterceptor::AuthInterceptor(std::shared_ptr<RouteNavigator> navigator, std::shared_ptr<MemberSessions> sessions)
    : _navigator(std::move(navigator)), _sessions(std::move(sessions))
{
}

void AuthInterceptor::onError(const HttpFailure &failure)
{
    if (!_navigator || failure.kind() != HttpFailureKind::badResponse || !failure.response())
        return;
    const int status = failure.response()->statusCode;
    // Only the session in force is refused here: a late answer to a request of an earlier session,
    // or of none (sent while nobody was signed in), says nothing about the member signed in now.
    const std::shared_ptr<MemberSession> &session = failure.requestOptions().session;
    if (_sessions && session != _sessions->current())
        return;
    const QString current = _navigator->currentRouteName();
    if (status == 401) {
        // A refused sign-in code on the login screen is the login screen's own business.
        if (current.contains(QLatin1String(kLoginRoute)))
            return;
        if (_sessions)
            _sessions->refuse(session);
        _navigator->pushNamed(QString::fromLatin1(kLoginRoute), QVariantMap{{QStringLiteral("interceptorLogout"), true}});
    } else if (status == 403 && failure.errorCode() == QStringLiteral("ACCOUNT_SUSPENDED")) {
        // Several refused requests in a row leave one readmission screen.
        if (current == QLatin1String(kReadmissionRoute))
            return;
        _navigator->pushNamed(QString::fromLatin1(kReadmissionRoute));
    }
}

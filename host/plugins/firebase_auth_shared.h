#pragma once

// What the parts of the authentication bridge share: its log category and the failures of its own.

#ifndef Q_MOC_RUN
#include <tk/platform/firebase_auth.h>
#endif

#include <QLoggingCategory>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcFirebaseAuth)

namespace firebase_auth_bridge {

// A step's failure, or std::nullopt when it went well.
using Failure = std::optional<tk::FirebaseException>;

inline tk::FirebaseException authError(QLatin1String code, QString message)
{
    return {QString(tk::firebase_auth::kPlugin), QString(code), std::move(message)};
}

// How every wait of the bridge ends once it is shut down.
inline tk::FirebaseException appDeleted()
{
    return authError(tk::firebase_auth::kAppDeleted, QStringLiteral("The authentication bridge has been shut down"));
}

} // namespace firebase_auth_bridge

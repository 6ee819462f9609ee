/*
 * Defines the lcFirebaseAuth log category that the bridge's files log to.
 */
#include "firebase_auth_shared.h"

Q_LOGGING_CATEGORY(lcFirebaseAuth, "quorvin.firebase_auth")

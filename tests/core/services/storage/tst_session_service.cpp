/*
 * Checks SessionService against a fake id-token source and a fake key store. The session token is
 * the signed-in user's id token, and clearing deletes the "session_token" entry. A failure in
 * either fake reaches the caller as std::runtime_error.
 */
#include "core/services/storage/session_service.h"

#include "await_task.h"
#include "session_fakes.h"

#include <QtTest>

class TstSessionService : public QObject {
    Q_OBJECT

private slots:
    void tokenOfTheSignedInUser()
    {
        auto tokens = std::make_shared<FakeIdTokenSource>();
        SessionService session(tokens, std::make_shared<FakeKeyStore>());
        QCOMPARE(awaitTask(session.getSessionToken()), std::nullopt);
        QCOMPARE(tokens->tokenRequests, 0); // nobody signed in: not even a token request
        tokens->token = QStringLiteral("id-token");
        QCOMPARE(awaitTask(session.getSessionToken()), std::optional<QString>(QStringLiteral("id-token")));
        // A failed renewal is not turned into nullopt; the error comes back out of awaitTask.
        tokens->failRenewal = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(session.getSessionToken()));
    }

    void clearDeletesTheEntryPresentOrNot()
    {
        auto keys = std::make_shared<FakeKeyStore>();
        keys->entries = {QStringLiteral("session_token"), QStringLiteral("other")};
        SessionService session(std::make_shared<FakeIdTokenSource>(), keys);
        awaitTask(session.clearSessionToken());
        awaitTask(session.clearSessionToken()); // missing now: still fine
        // Both calls ask the store to delete the key, so deleted lists it twice, while only that
        // key leaves entries and "other" stays.
        QCOMPARE(keys->deleted, (QStringList{QStringLiteral("session_token"), QStringLiteral("session_token")}));
        QCOMPARE(keys->entries, QStringList{QStringLiteral("other")});
        // An unreachable store, unlike a missing entry, is an error.
        keys->unreachable = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(session.clearSessionToken()));
    }
};

QTEST_GUILESS_MAIN(TstSessionService)
#include "tst_session_service.moc"

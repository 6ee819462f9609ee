#pragma once

// Fakes of the authentication bridge and the key store, for tests of the session and the HTTP client.

#include "core/services/storage/id_token_source.h"
#include "core/services/storage/key_store.h"

#include <tk/completer.h>

#include <QStringList>

#include <optional>
#include <stdexcept>

class FakeIdTokenSource : public IdTokenSource {
public:
    std::optional<QString> token; // nothing: nobody signed in
    bool failRenewal = false;
    int tokenRequests = 0;
    // When set, the token of the moment of asking is handed out only once it is completed (a
    // renewal that takes its time).
    std::optional<tk::Completer<bool>> held;

    bool hasCurrentUser() const override { return token.has_value(); }
    QCoro::Task<std::optional<QString>> currentUserIdToken() override
    {
        ++tokenRequests;
        if (failRenewal)
            throw std::runtime_error("the token could not be renewed");
        std::optional<QString> answer = token; // QCoro moves from an lvalue handed to co_return
        if (held) {
            const tk::Completer<bool> release = *held;
            co_await release;
        }
        co_return answer;
    }
};

class FakeKeyStore : public KeyStore {
public:
    QStringList entries;
    QStringList deleted;
    bool unreachable = false;

    QCoro::Task<> deleteEntry(QString key) override
    {
        if (unreachable)
            throw std::runtime_error("the key store cannot be reached");
        deleted.append(key);
        entries.removeAll(key);
        co_return;
    }
};

#pragma once

// moc cannot parse the C++20 headers that the coroutine library brings in; it needs none of them.
#ifndef Q_MOC_RUN
#include <tk/cancellation.h>
#include <tk/completer.h>
#include <tk/platform/key_store.h>

#include <QCoro/QCoroTask>
#endif

#include "stored_user_note.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The signed-in user as the key store keeps it between runs: enough to renew its ID token.
struct KeptUser {
    QString uid;
    QString refreshToken;
    QString emulatorHost; // the endpoints that issued the refresh token; empty: the service itself
};

// The key-store entry of the signed-in user, one for each project, under the key-store service
// that the bridge names. The refresh token is kept nowhere else: beside the key store lies only
// the note (StoredUserNote) that spares a start the key store where it is known to hold nobody.
//
// The key store offers no availability check. An entry that can be read proves that it works;
// otherwise a test entry is written and removed when the first user is to be kept, and where that
// fails a sign-in lasts for the run only. Every operation waits for the key store's answer.
class FirebaseAuthUserStore {
public:
    struct Options {
        // Null: the platform's key store, loaded on first use.
        tk::KeyStore *keyStore = nullptr;
        QString service;
        // Where the note lies. Empty: a folder named after `service` in the user's data folder,
        // which every program that keeps users under that service shares.
        QString noteFolder;
    };

    // `current` says whom to keep (std::nullopt: nobody) at the moment each write begins.
    FirebaseAuthUserStore(Options options, std::function<std::optional<KeptUser>()> current);
    ~FirebaseAuthUserStore();
    FirebaseAuthUserStore(const FirebaseAuthUserStore &) = delete;
    FirebaseAuthUserStore &operator=(const FirebaseAuthUserStore &) = delete;

    // The entry of `projectId`'s user; before anything else.
    void open(const QString &projectId);

    // The user that an earlier run kept. std::nullopt when there is none (at once when the note
    // says so) or the key store cannot be read; fields that the entry lacks are empty.
    QCoro::Task<std::optional<KeptUser>> read();

    // Brings the entry in line with `current` as it is when the write runs: keeps that user, or
    // removes the entry. Completes once a write that began after the call has ended; waits that
    // come during a write share the next one. Failures end at the log.
    QCoro::Task<> sync();

    // Ends at once the waits for the key store's test and for a later write; a write on its way
    // still ends with the key store's answer. Nothing is written or noted after.
    void close();

private:
    QCoro::Task<> probe();
    QCoro::Task<> runSync();
    QString noteFolder() const;
    tk::KeyStore *keyStore() const;
    QCoro::Task<tk::KeyStore::Answer> readEntry(QString key);
    QCoro::Task<tk::KeyStore::Answer> writeEntry(QString key, QByteArray data);
    QCoro::Task<tk::KeyStore::Answer> removeEntry(QString key);

    Options m_options;
    std::function<std::optional<KeptUser>()> m_current;
    QString m_entry;
    StoredUserNote m_note;
    std::optional<bool> m_available; // unknown until an entry is read or the key store is tested
    QString m_readFailure;           // why the start's read failed; reported once the key store tests well
    bool m_probing = false;
    std::vector<tk::Completer<bool>> m_probeWaiters;
    bool m_syncing = false;
    std::vector<tk::Completer<bool>> m_syncWaiters;
    tk::CancellationToken m_closing;
};

#pragma once

#include <QString>

// What the authentication bridge knows, without asking the key store, about one of its entries:
// whether the key store may hold a signed-in user there. A start that knows nobody is stored then
// needs no secret-service session before the first screen is chosen.
//
// The note holds no secret and no user: the key store's service and entry names and a count. It
// says "nobody" only after the key store itself has said so (a read that found no entry, a removal
// that succeeded or found nothing), and every write of a user voids it before the write starts and
// again once the write has ended. So a failed write, a crash in between, or a sign-in that another
// program (a second console) keeps under the same entry at the same time never leaves a wrong
// "nobody": at worst the key store is asked once more than needed.
//
// Two files in one folder: the note, replaced atomically, and a count of the writes of a user,
// which only grows (each mark appends one byte). A note counts only while the count is the one it
// was written against, so a mark voids every note based on an earlier count, even one that another
// program replaces the file with a moment later; no lock is needed between the programs.
class StoredUserNote {
public:
    StoredUserNote() = default;
    StoredUserNote(QString folder, QString service, QString entry);

    // True when the key store holds no user under the entry, as far as any program that keeps
    // users there has seen.
    bool saysNobody() const;

    // The count to hand to recordNobody(): take it before the key store is asked.
    qint64 writes() const;

    // Before every write of a user to the key store, and once it has ended. False when neither the
    // count nor the note could be changed (a folder that cannot be written), so that a note saying
    // "nobody" may still stand.
    bool markWrite();

    // The key store has said that it holds no user under the entry, in answer to a request made
    // when the count was `writesBefore`. Ignored when a write has been marked since.
    void recordNobody(qint64 writesBefore);

private:
    QString notePath() const;
    QString writesPath() const;

    QString m_folder;
    QString m_service;
    QString m_entry;
};

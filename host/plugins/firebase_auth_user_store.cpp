#include "firebase_auth_user_store.h"

#include "firebase_auth_shared.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QStandardPaths>

using json = nlohmann::json;
using namespace tk;

namespace {

const QString kProbeEntry = QStringLiteral("key-store-probe");

QString text(const json &object, const char *key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Runs one key-store operation, which answers through `done`.
QCoro::Task<KeyStore::Answer> keyStoreOperation(KeyStore *store, std::function<void(KeyStore &, KeyStore::Done)> start)
{
    if (!store)
        co_return KeyStore::Answer{KeyStore::Status::Failed, QStringLiteral("The key store's library could not be loaded"), {}};
    Completer<KeyStore::Answer> done;
    start(*store, [done](KeyStore::Answer answer) mutable { done.complete(std::move(answer)); });
    co_return co_await done;
}

} // namespace

FirebaseAuthUserStore::FirebaseAuthUserStore(Options options, std::function<std::optional<KeptUser>()> current)
    : m_options(std::move(options)), m_current(std::move(current))
{
}

FirebaseAuthUserStore::~FirebaseAuthUserStore() { close(); }

void FirebaseAuthUserStore::close()
{
    m_closing.cancel();
    for (auto &waiter : std::exchange(m_syncWaiters, {}))
        waiter.complete(false);
    for (auto &waiter : std::exchange(m_probeWaiters, {}))
        waiter.complete(false);
}

void FirebaseAuthUserStore::open(const QString &projectId)
{
    m_entry = QStringLiteral("firebase_auth/") + projectId;
    m_note = StoredUserNote(noteFolder(), m_options.service, m_entry);
}

QString FirebaseAuthUserStore::noteFolder() const
{
    if (!m_options.noteFolder.isEmpty())
        return m_options.noteFolder;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return {};
    // The service's name as one folder name.
    QString name = m_options.service;
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QLatin1Char('_'));
    return QDir(data).filePath(name);
}

QCoro::Task<std::optional<KeptUser>> FirebaseAuthUserStore::read()
{
    // No read where the key store has already said that it holds nobody. An entry that is read
    // proves the key store works; without one it is still open whether the store could keep a
    // sign-in (a locked keyring reads as empty too), which a test entry tells when a user is first
    // to be kept.
    const CancellationToken closing = m_closing;
    if (closing.isCancelled() || m_note.saysNobody())
        co_return std::nullopt;
    const qint64 writes = m_note.writes();
    const KeyStore::Answer stored = co_await readEntry(m_entry);
    if (closing.isCancelled())
        co_return std::nullopt;
    if (stored.status == KeyStore::Status::Ok) {
        m_available = true;
        const json entry = json::parse(stored.data.begin(), stored.data.end(), nullptr, false);
        co_return KeptUser{text(entry, "uid"), text(entry, "refreshToken"), text(entry, "emulatorHost")};
    }
    if (stored.status == KeyStore::Status::NotFound) {
        // Only where no user was ever kept: after a kept user, finding nothing at a start is no
        // proof (a locked keyring whose unlock prompt was dismissed reads as empty), so the next
        // start asks again. A sign-out's removal notes "nobody" in the usual course.
        if (writes == 0)
            m_note.recordNobody(writes);
    } else {
        m_readFailure = stored.errorString;
    }
    co_return std::nullopt;
}

QCoro::Task<> FirebaseAuthUserStore::sync()
{
    const CancellationToken closing = m_closing;
    // Nobody to keep and nobody stored: nothing to remove.
    if (closing.isCancelled() || (!m_current() && m_note.saysNobody()))
        co_return;
    if (!m_available.has_value()) {
        // Whether the key store can keep anything is not known yet: the first sync tests it.
        if (!m_probing)
            probe();
        if (m_probing) {
            Completer<bool> probed;
            m_probeWaiters.push_back(probed);
            if (!co_await probed || closing.isCancelled())
                co_return;
        }
    }
    if (!m_available.value_or(false))
        co_return;
    Completer<bool> done;
    m_syncWaiters.push_back(done);
    if (!m_syncing)
        runSync();
    co_await done;
}

QCoro::Task<> FirebaseAuthUserStore::probe()
{
    const CancellationToken closing = m_closing;
    m_probing = true;
    // The key store offers no availability check: a test entry tells.
    const KeyStore::Answer probe = co_await writeEntry(kProbeEntry, QByteArrayLiteral("probe"));
    if (closing.isCancelled())
        co_return;
    m_available = probe.status == KeyStore::Status::Ok;
    if (*m_available) {
        co_await removeEntry(kProbeEntry);
        if (closing.isCancelled())
            co_return;
        if (!m_readFailure.isEmpty())
            qCWarning(lcFirebaseAuth).noquote() << "The stored user could not be read:" << m_readFailure;
    } else {
        qCInfo(lcFirebaseAuth).noquote() << "The key store is not available (" + probe.errorString
                                                + "): a sign-in lasts for this run only";
    }
    m_probing = false;
    for (auto &waiter : std::exchange(m_probeWaiters, {}))
        waiter.complete(true);
}

QCoro::Task<> FirebaseAuthUserStore::runSync()
{
    const CancellationToken closing = m_closing;
    m_syncing = true;
    while (!m_syncWaiters.empty()) {
        auto waiters = std::exchange(m_syncWaiters, {});
        const std::optional<KeptUser> keep = m_current();
        KeyStore::Answer answer;
        if (keep) {
            json entry = json::object();
            entry["uid"] = keep->uid.toStdString();
            entry["refreshToken"] = keep->refreshToken.toStdString();
            entry["emulatorHost"] = keep->emulatorHost.toStdString();
            // The note stops saying "nobody" before the write starts, and again once it has ended
            // (another program may have noted "nobody" from an answer given before this write).
            if (!m_note.markWrite())
                qCWarning(lcFirebaseAuth) << "The note beside the key store cannot be changed:"
                                          << "the user may not be restored at the next start";
            answer = co_await writeEntry(m_entry, QByteArray::fromStdString(entry.dump()));
            if (!closing.isCancelled())
                m_note.markWrite();
        } else {
            const qint64 writes = m_note.writes();
            answer = co_await removeEntry(m_entry);
            if (!closing.isCancelled() && answer.status != KeyStore::Status::Failed) {
                m_note.recordNobody(writes);
                qCInfo(lcFirebaseAuth) << "Nobody is kept in the key store";
            }
        }
        const bool closed = closing.isCancelled();
        if (!closed && answer.status != KeyStore::Status::Ok && !(answer.status == KeyStore::Status::NotFound && !keep))
            qCWarning(lcFirebaseAuth).noquote() << (keep ? "The user could not be kept in the key store:"
                                                         : "The stored user could not be removed:")
                                                << answer.errorString;
        for (auto &waiter : waiters)
            waiter.complete(!closed);
        if (closed || closing.isCancelled())
            co_return;
    }
    m_syncing = false;
}

KeyStore *FirebaseAuthUserStore::keyStore() const
{
    return m_options.keyStore ? m_options.keyStore : KeyStore::platform();
}

QCoro::Task<KeyStore::Answer> FirebaseAuthUserStore::readEntry(QString key)
{
    const QString service = m_options.service;
    co_return co_await keyStoreOperation(keyStore(), [&](KeyStore &store, KeyStore::Done done) {
        store.read(service, key, std::move(done));
    });
}

QCoro::Task<KeyStore::Answer> FirebaseAuthUserStore::writeEntry(QString key, QByteArray data)
{
    const QString service = m_options.service;
    co_return co_await keyStoreOperation(keyStore(), [&](KeyStore &store, KeyStore::Done done) {
        store.write(service, key, data, std::move(done));
    });
}

QCoro::Task<KeyStore::Answer> FirebaseAuthUserStore::removeEntry(QString key)
{
    const QString service = m_options.service;
    co_return co_await keyStoreOperation(keyStore(), [&](KeyStore &store, KeyStore::Done done) {
        store.remove(service, key, std::move(done));
    });
}

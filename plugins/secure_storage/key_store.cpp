// The platform key store for native callers (tk::KeyStore), on QtKeychain: entries hold bytes.
#include <tk/export.h>
#include <tk/platform/key_store.h>

#include <qt6keychain/keychain.h>

namespace {

// A missing entry is told apart from other failures; any error other than not-found maps to
// Failed.
tk::KeyStore::Status statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError: return tk::KeyStore::Status::Ok;
    case QKeychain::EntryNotFound: return tk::KeyStore::Status::NotFound;
    default: return tk::KeyStore::Status::Failed;
    }
}

// Each operation builds a QtKeychain job for the service, and run adds the key and reports through
// done when the job finishes.
class QtKeychainStore final : public tk::KeyStore {
public:
    void read(const QString &service, const QString &key, Done done) override
    {
        run(new QKeychain::ReadPasswordJob(service), key, std::move(done));
    }

    void write(const QString &service, const QString &key, const QByteArray &data, Done done) override
    {
        auto *job = new QKeychain::WritePasswordJob(service);
        job->setBinaryData(data);
        run(job, key, std::move(done));
    }

    void remove(const QString &service, const QString &key, Done done) override
    {
        run(new QKeychain::DeletePasswordJob(service), key, std::move(done));
    }

private:
    // The job deletes itself once it has finished.
    static void run(QKeychain::Job *job, const QString &key, Done done)
    {
        job->setKey(key);
        // The job is the connection's context, so the connection ends with the job. done is moved
        // into the lambda.
        QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job *finished) {
            Answer answer{statusOf(finished->error()), finished->errorString(), {}};
            // Only a read fills in data; writes and removes answer with the data field left
            // default-constructed.
            if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
                answer.data = read->binaryData();
            done(std::move(answer));
        });
        job->start();
    }
};

} // namespace

extern "C" TK_PLUGIN_EXPORT tk::KeyStore *tk_platform_key_store()
{
    // A function-local static, so the process has one store, built on the first call and returned
    // by every call.
    static QtKeychainStore store;
    return &store;
}

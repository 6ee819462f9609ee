#include "secure_storage_plugin.h"

#include <build_settings.h>
#include <tk/platform/plugin_arguments.h>
#include <tk/platform/secure_storage.h>

#include <qt6keychain/keychain.h>

#ifdef QRV_KEY_STORE_NEEDS_SESSION_BUS
#include <QDBusConnection>
#endif

namespace ch = tk::secure_storage_channel;

namespace {

QString serviceName() { return QString::fromLatin1(build_settings::kFirebaseBundleId); }

tk::MethodResult unavailable(const QString &why)
{
    return tk::MethodResult::error(QString::fromLatin1(ch::kErrorUnavailable),
                                   QStringLiteral("The key store cannot be used: %1").arg(why));
}

// Whether the key store can be reached at all. On Linux every key store (the secret service,
// KWallet) is a session-bus service; asking without a bus would fail slowly or wait on a prompt
// that nobody can see.
bool keyStoreReachable()
{
#ifdef QRV_KEY_STORE_NEEDS_SESSION_BUS
    return QDBusConnection::sessionBus().isConnected();
#else
    return true;
#endif
}

// The answer for a finished job. `missingIsFine`: EntryNotFound is a success with a null value.
tk::MethodResult answerFor(const QKeychain::Job &job, bool missingIsFine, const QCborValue &value = {})
{
    switch (job.error()) {
    case QKeychain::NoError:
        return tk::MethodResult::success(value);
    case QKeychain::EntryNotFound:
        if (missingIsFine)
            return tk::MethodResult::success(QCborValue(nullptr));
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return unavailable(job.errorString());
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return tk::MethodResult::error(QString::fromLatin1(ch::kErrorAccessDenied), job.errorString());
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError:
        break;
    }
    return tk::MethodResult::error(QString::fromLatin1(ch::kErrorFailed), job.errorString());
}

} // namespace

void SecureStoragePlugin::registerWithRegistrar(tk::PluginRegistrar *registrar)
{
    if (!registrar)
        return;
    registrar->keep(new SecureStoragePlugin(registrar->messenger()));
}

SecureStoragePlugin::SecureStoragePlugin(tk::BinaryMessenger &messenger, QObject *parent)
    : MethodPlugin(messenger, ch::kName, parent)
{
}

void SecureStoragePlugin::handleCall(const tk::MethodCall &call, tk::MethodChannel::ResultCallback result)
{
    const bool read = call.method == QLatin1String(ch::kRead);
    const bool write = call.method == QLatin1String(ch::kWrite);
    const bool remove = call.method == QLatin1String(ch::kDelete);
    if (!read && !write && !remove) {
        result(tk::MethodResult::notImplemented());
        return;
    }
    tk::platform::ArgumentReader args(call.arguments);
    const QString key = args.string(ch::kKey);
    const QString value = write ? args.string(ch::kValue, true) : QString();
    if (!args.ok()) {
        result(args.error());
        return;
    }
    if (!keyStoreReachable()) {
        result(unavailable(QStringLiteral("no session bus")));
        return;
    }

    // Jobs have no parent: the key store's answer comes back to the job itself, so a job must live
    // until it has finished (it then deletes itself), even when the plugin has gone meanwhile.
    // Its answer reaches the caller only while the plugin is there; when the plugin goes first,
    // the connection lets go of `result` and the caller learns that no answer will come.
    QKeychain::Job *job = nullptr;
    if (read) {
        auto *readJob = new QKeychain::ReadPasswordJob(serviceName());
        connect(readJob, &QKeychain::Job::finished, this, [result](QKeychain::Job *finished) {
            const auto *done = static_cast<QKeychain::ReadPasswordJob *>(finished);
            result(answerFor(*done, true, done->error() == QKeychain::NoError ? QCborValue(done->textData())
                                                                             : QCborValue()));
        });
        job = readJob;
    } else if (write) {
        auto *writeJob = new QKeychain::WritePasswordJob(serviceName());
        writeJob->setTextData(value);
        connect(writeJob, &QKeychain::Job::finished, this,
                [result](QKeychain::Job *finished) { result(answerFor(*finished, false)); });
        job = writeJob;
    } else {
        job = new QKeychain::DeletePasswordJob(serviceName());
        connect(job, &QKeychain::Job::finished, this,
                [result](QKeychain::Job *finished) { result(answerFor(*finished, true)); });
    }
    job->setKey(key);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->start();
}

// The entry through which the engine registers the plugin when it loads this library.
TK_PLUGIN_ENTRY(SecureStoragePlugin)

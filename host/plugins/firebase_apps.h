#pragma once

// moc cannot parse the C++20 headers that the coroutine library brings in; it needs none of them.
#ifndef Q_MOC_RUN
#include <tk/platform/firebase_core.h>
#endif

#include <QHash>
#include <QObject>

#include <optional>

// The apps that the core bridge has initialised for one engine, where the service's other bridges
// find their options. It lives as a child of the engine's messenger, so each engine has its own.
class FirebaseApps : public QObject {
    Q_OBJECT
public:
    static FirebaseApps &of(tk::BinaryMessenger &messenger);

    std::optional<tk::FirebaseOptions> options(const QString &name) const;
    void add(const QString &name, const tk::FirebaseOptions &options);

signals:
    void appInitialized(const QString &name);

private:
    using QObject::QObject;

    QHash<QString, tk::FirebaseOptions> m_apps;
};

/*
 * Keeps one engine's app options, found or created as a direct child of its messenger, and signals
 * each addition.
 */
#include "firebase_apps.h"

FirebaseApps &FirebaseApps::of(tk::BinaryMessenger &messenger)
{
    if (auto *apps = messenger.findChild<FirebaseApps *>(QString(), Qt::FindDirectChildrenOnly))
        return *apps;
    return *new FirebaseApps(&messenger);
}

std::optional<tk::FirebaseOptions> FirebaseApps::options(const QString &name) const
{
    const auto it = m_apps.constFind(name);
    if (it == m_apps.constEnd())
        return std::nullopt;
    return *it;
}

void FirebaseApps::add(const QString &name, const tk::FirebaseOptions &options)
{
    // Adding a name again replaces its options and signals again.
    m_apps.insert(name, options);
    emit appInitialized(name);
}

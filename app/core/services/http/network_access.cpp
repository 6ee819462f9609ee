/*
 * Provides one network access manager, made on first call and owned by the application object. It
 * also accepts only absolute http or https addresses that have a host.
 */
#include "core/services/http/network_access.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

QNetworkAccessManager *sharedNetworkAccessManager()
{
    // The QPointer clears itself if the application object deletes the manager, so a later call
    // builds a fresh one.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

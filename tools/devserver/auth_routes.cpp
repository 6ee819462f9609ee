#include "auth_routes.h"

#include "back_end.h"
#include "dev_server.h"

#include <auth_fake/auth_fake.h>

#include <QUrl>

namespace devserver {

void installAuthRoutes(DevServer &server)
{
    auto *fake = new QrvAuthFake(server.backEnd().projectId(), &server);
    fake->install(server.http());
}

void forwardAuthRoutes(DevServer &server, const QString &host)
{
    const QUrl upstream(QStringLiteral("http://") + host);
    // The emulator's REST paths: the two services it stands for, and its own administration.
    for (const char *prefix : {"/identitytoolkit.googleapis.com/", "/securetoken.googleapis.com/", "/emulator/"})
        server.forward(QString::fromLatin1(prefix), upstream);
}

} // namespace devserver

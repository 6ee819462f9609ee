#include "auth_routes.h"

#include "back_end.h"
#include "dev_server.h"

#include <auth_fake/auth_fake.h>

namespace devserver {

void installAuthRoutes(DevServer &server)
{
    auto *fake = new QrvAuthFake(server.backEnd().projectId(), &server);
    fake->install(server.http());
}

} // namespace devserver

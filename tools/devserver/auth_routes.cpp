#include "auth_routes.h"

#include "dev_server.h"

namespace devserver {

void installAuthRoutes(DevServer &server)
{
    // The fake of the authentication service's REST endpoints plugs in here with
    // server.addRouteHandler(...).
    (void)server;
}

} // namespace devserver

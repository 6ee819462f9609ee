#pragma once

namespace devserver {

class DevServer;

// Installs the routes of the authentication service's fake, so that the console signs in against
// this server alone. Without the fake in the build, sign-in needs the authentication emulator.
void installAuthRoutes(DevServer &server);

} // namespace devserver

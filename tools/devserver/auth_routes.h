#pragma once

class QString;

namespace devserver {

class DevServer;

// Installs the routes of the authentication service's fake, so that the console signs in against
// this server alone. Without the fake in the build, sign-in needs the authentication emulator.
void installAuthRoutes(DevServer &server);
// Sends the authentication service's routes on to its emulator at `host` ("127.0.0.1:9099") in
// place of the fake, so that the console's single address serves the API and a real peer.
void forwardAuthRoutes(DevServer &server, const QString &host);

} // namespace devserver

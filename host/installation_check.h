#pragma once

namespace tk {
class Engine;
}

// `Quorvin_Net --check-installation`: the program starts as usual and, once its first frame is
// drawn, checks that the library of every plugin not used yet loads, prints what it found and
// ends the run: status 0 when everything is in place, 1 otherwise. A start-up that fails before
// its first frame ends the run as it always does.
inline constexpr const char *kCheckInstallationSwitch = "--check-installation";

void checkInstallationAfterFirstFrame(tk::Engine &engine);

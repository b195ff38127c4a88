#pragma once
// Start-up and wiring: profile, scheme, window, page, bridge and tray.

namespace tunova::app {

// Runs the player until "Quit"; returns the process exit code. QApplication
// must exist, and the scheme must have been registered before it.
int run();

// Work that must happen before QApplication is constructed.
void prepareProcess();

}  // namespace tunova::app

#pragma once
// Start-up and wiring: profile, scheme, window, page, bridge and tray.

#include <QStringList>

namespace tunova::app {

// Runs the player until "Quit"; returns the process exit code. QApplication
// must exist, and the scheme must have been registered before it.
// `startPaths` (checked, absolute) are added to the active queue and the
// first plays.
// When the player already runs on this profile, they are handed to it
// instead and this returns `handOffExitCode` at once (1 when some paths of the
// command line were left out).
int run(const QStringList& startPaths, int handOffExitCode = 0);

// Work that must happen before QApplication is constructed.
void prepareProcess();

}  // namespace tunova::app

#pragma once
// Keeping a window above the others on X11 without Qt's stays-on-top flag.
// Qt's X11 window makes itself anew the next time it is shown after that flag
// changed (a new native window: it flashes, and the tray's "show" brings back
// another window), so the flag stays as it is and the window manager is asked
// directly, as the desktop's window-state protocol (EWMH _NET_WM_STATE) says.

class QWindow;

namespace tunova::app {

// Asks for `window` to be kept above others, or no longer. A shown window's
// state is asked of the window manager; a hidden one's is written where the
// window manager reads it when the window is shown. Returns false when the
// display is not X11: the caller then uses Qt's flag.
bool setKeptAboveX11(QWindow* window, bool above);

}  // namespace tunova::app

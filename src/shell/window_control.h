#pragma once
// What the page may change about its window: switching between the full
// window and the mini-player, the mini-player's size and keeping it on top.
// Implemented by the app's main window.

#include <QString>

namespace tunova::shell {

class WindowControl {
public:
    virtual ~WindowControl() = default;
    // Each returns an empty string when granted, otherwise the error text.
    virtual QString setSize(int width, int height) = 0;
    virtual QString setAlwaysOnTop(bool onTop) = 0;
    // Switches to the mini-player (small, on top, where the window stands) or
    // back to the full window (its size and place from before the switch).
    virtual QString setMiniPlayer(bool mini) = 0;
};

}  // namespace tunova::shell

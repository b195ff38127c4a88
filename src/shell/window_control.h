#pragma once
// What the page may change about its window: the mini-player's size and
// keeping it on top. Implemented by the app's main window.

#include <QString>

namespace tunova::shell {

class WindowControl {
public:
    virtual ~WindowControl() = default;
    // Each returns an empty string when granted, otherwise the error text.
    virtual QString setSize(int width, int height) = 0;
    virtual QString setAlwaysOnTop(bool onTop) = 0;
};

}  // namespace tunova::shell

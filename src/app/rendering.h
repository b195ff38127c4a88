#pragma once
// Start-up choice of the rendering path (see shell/render_path.h): gathers
// what the machine has, decides, and sets Qt Quick and the web engine up to
// match.

namespace tunova::app {

// Runs before QApplication exists. When the machine's facts already decide on
// software rendering, keeps Qt from loading OpenGL at all; returns whether it did.
bool prepareRendering();

// Runs after QApplication exists and before the first web engine object or
// Qt Quick window is made.
void chooseRenderingPath();

}  // namespace tunova::app

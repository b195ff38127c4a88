#pragma once
// Start-up choice of the rendering path (see shell/render_path.h): gathers
// what the machine has, decides, and sets Qt Quick and the web engine up to
// match. Runs after QApplication exists and before the first web engine
// object or Qt Quick window is made.

namespace tunova::app {

void chooseRenderingPath();

}  // namespace tunova::app

#pragma once
// Which way the window is drawn, chosen once at start-up from what the
// machine has. Without a GPU the OpenGL driver is a software rasteriser
// (llvmpipe, softpipe): drawing the page through it costs more than drawing
// it in plain software, so the web engine composites without its GPU path
// and Qt Quick uses its software scene graph. A real GPU keeps hardware
// compositing. Pure, so every case is tested without a display.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

namespace tunova::shell {

enum class RenderPath { Hardware, Software };

// What is known about the machine before any OpenGL is touched.
struct RenderFacts {
    // The user's own choice (TUNOVA_RENDERING): "software", "hardware" or
    // empty for automatic. Anything else is ignored.
    QString userChoice;
    // The scene graph backend the user asked Qt Quick for (QT_QUICK_BACKEND);
    // a user's choice of backend is kept.
    QString quickBackend;
    // LIBGL_ALWAYS_SOFTWARE makes Mesa rasterise in software whatever the hardware.
    bool softwareGlForced = false;
    // Whether the system has a GPU device at all (a DRM node on Linux). With
    // none, every OpenGL driver is a software one and no probe is needed.
    bool gpuDevicePresent = true;
};

struct RenderChoice {
    RenderPath path;
    // One line for the log: why this path was taken.
    QString reason;
};

// The OpenGL renderer string of a probe context, or nothing when no context
// could be made. Called at most once, and only when the facts do not decide.
using GlRendererProbe = std::function<std::optional<QString>()>;

// True for the renderer strings of software rasterisers (Mesa's llvmpipe,
// softpipe and swrast, SwiftShader, Microsoft's GDI renderer).
bool isSoftwareGlRenderer(QStringView renderer);

RenderChoice chooseRenderPath(const RenderFacts& facts, const GlRendererProbe& probeGlRenderer);

// The path the facts decide alone, without an OpenGL probe; nothing when a
// GPU device is there and nobody chose (only a probe can tell then). Known
// before the application object exists, so a software path can keep OpenGL
// from being loaded at all.
std::optional<RenderChoice> choiceFromFacts(const RenderFacts& facts);

// The web engine's switches for a rendering path: the software path draws
// without the engine's GPU path; on both the audio service runs in the main
// process and the engine's own media keys and media session are off, and with
// the sandbox off no zygote is started.
QList<QByteArray> engineSwitches(RenderPath path, bool sandboxOff);

// The value of QTWEBENGINE_CHROMIUM_FLAGS: the switches already given, with
// each of `switches` added unless it is there (a --disable-features list is
// merged into the user's one). Once that variable is set the engine ignores
// the switches on the command line after "--webEngineArgs", so when the user
// had not set it (`envFlags` empty) those are carried over, each quoted when
// it holds a space.
QByteArray engineFlags(const std::optional<QByteArray>& envFlags, const QStringList& arguments,
                       const QList<QByteArray>& switches);

}  // namespace tunova::shell

#include "rendering.h"

#include "shell/render_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

Q_LOGGING_CATEGORY(lcRendering, "tunova.rendering")

namespace tunova::app {

namespace {

bool gpuDevicePresent() {
#if defined(Q_OS_LINUX)
    // Every GPU driver on Linux, hardware or virtual, shows a DRM node here.
    return !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("card*"), QStringLiteral("renderD*")},
                                                       QDir::System | QDir::Files).isEmpty();
#else
    return true;
#endif
}

// The renderer string of a short-lived OpenGL context on an offscreen
// surface: what Qt Quick's OpenGL path would draw with.
std::optional<QString> probeGlRenderer() {
    QOpenGLContext context;
    if (!context.create()) return std::nullopt;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = text ? QString::fromLatin1(text) : QString();
    context.doneCurrent();
    if (renderer.isEmpty()) return std::nullopt;
    return renderer;
}

}  // namespace

void chooseRenderingPath() {
    shell::RenderFacts facts;
    facts.userChoice = qEnvironmentVariable("TUNOVA_RENDERING");
    facts.quickBackend = qEnvironmentVariable("QT_QUICK_BACKEND");
    facts.softwareGlForced = qEnvironmentVariableIntValue("LIBGL_ALWAYS_SOFTWARE") != 0;
    facts.gpuDevicePresent = gpuDevicePresent();
    const shell::RenderChoice choice = shell::chooseRenderPath(facts, probeGlRenderer);
    qCInfo(lcRendering).noquote() << (choice.path == shell::RenderPath::Software ? "software" : "hardware")
                                  << "rendering:" << choice.reason;
    if (choice.path != shell::RenderPath::Software) return;
    // Set through the API rather than the environment, so programs this one
    // starts (the file manager, the browser) are not drawn in software too.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    constexpr const char* kFlags = "QTWEBENGINE_CHROMIUM_FLAGS";
    const std::optional<QByteArray> given =
        qEnvironmentVariableIsSet(kFlags) ? std::optional<QByteArray>(qgetenv(kFlags)) : std::nullopt;
    qputenv(kFlags, shell::softwareEngineFlags(given, QCoreApplication::arguments()));
}

}  // namespace tunova::app

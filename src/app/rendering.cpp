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
    return !QDir(QStringLiteral("/dev/dri"))
                .entryList({QStringLiteral("card*"), QStringLiteral("renderD*")}, QDir::System | QDir::Files)
                .isEmpty();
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

shell::RenderFacts machineFacts() {
    shell::RenderFacts facts;
    facts.userChoice = qEnvironmentVariable("TUNOVA_RENDERING");
    facts.quickBackend = qEnvironmentVariable("QT_QUICK_BACKEND");
    facts.softwareGlForced = qEnvironmentVariableIntValue("LIBGL_ALWAYS_SOFTWARE") != 0;
    facts.gpuDevicePresent = gpuDevicePresent();
    return facts;
}

constexpr const char* kGlIntegration = "QT_XCB_GL_INTEGRATION";

// Whether prepareRendering turned Qt's OpenGL integration off for the start.
bool glIntegrationTurnedOff = false;

}  // namespace

bool prepareRendering() {
    const auto decided = shell::choiceFromFacts(machineFacts());
    if (!decided || decided->path != shell::RenderPath::Software || qEnvironmentVariableIsSet(kGlIntegration))
        return false;
    // Nothing draws with OpenGL on this path, but the application's shared
    // context would still load the software rasteriser (Mesa with LLVM, some
    // 30 MB) into the process.
    qputenv(kGlIntegration, "none");
    glIntegrationTurnedOff = true;
    return true;
}

void chooseRenderingPath() {
    // Read while the application object was made; programs this one starts
    // choose their own.
    if (glIntegrationTurnedOff) qunsetenv(kGlIntegration);
    const shell::RenderChoice choice = shell::chooseRenderPath(machineFacts(), probeGlRenderer);
    qCInfo(lcRendering).noquote() << (choice.path == shell::RenderPath::Software ? "software" : "hardware")
                                  << "rendering:" << choice.reason;
    // Set through the API rather than the environment, so programs this one
    // starts (the file manager, the browser) are not drawn in software too.
    if (choice.path == shell::RenderPath::Software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    constexpr const char* kFlags = "QTWEBENGINE_CHROMIUM_FLAGS";
    const std::optional<QByteArray> given =
        qEnvironmentVariableIsSet(kFlags) ? std::optional<QByteArray>(qgetenv(kFlags)) : std::nullopt;
    const QStringList arguments = QCoreApplication::arguments();
    const bool sandboxOff = qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") != 0 ||
                            arguments.contains(QStringLiteral("--no-sandbox")) ||
                            (given && given->split(' ').contains("--no-sandbox"));
    qputenv(kFlags, shell::engineFlags(given, arguments, shell::engineSwitches(choice.path, sandboxOff)));
}

}  // namespace tunova::app

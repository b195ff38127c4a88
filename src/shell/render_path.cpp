#include "render_path.h"

#include <QList>
#include <QRegularExpression>

namespace tunova::shell {

bool isSoftwareGlRenderer(QStringView renderer) {
    // The web engine uses a like pattern to refuse GPU acceleration on such drivers.
    static const QRegularExpression pattern(QStringLiteral("llvmpipe|softpipe|swrast|software|swiftshader|gdi generic"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(renderer.toString()).hasMatch();
}

RenderChoice chooseRenderPath(const RenderFacts& facts, const GlRendererProbe& probeGlRenderer) {
    const QString choice = facts.userChoice.trimmed().toLower();
    if (choice == QLatin1String("software")) return {RenderPath::Software, QStringLiteral("chosen by TUNOVA_RENDERING")};
    if (choice == QLatin1String("hardware")) return {RenderPath::Hardware, QStringLiteral("chosen by TUNOVA_RENDERING")};
    if (!facts.quickBackend.isEmpty()) {
        const bool software = facts.quickBackend.trimmed().compare(QLatin1String("software"), Qt::CaseInsensitive) == 0;
        return {software ? RenderPath::Software : RenderPath::Hardware, QStringLiteral("QT_QUICK_BACKEND is set")};
    }
    if (facts.softwareGlForced)
        return {RenderPath::Software, QStringLiteral("LIBGL_ALWAYS_SOFTWARE is set")};
    if (!facts.gpuDevicePresent) return {RenderPath::Software, QStringLiteral("no GPU device")};
    const std::optional<QString> renderer = probeGlRenderer ? probeGlRenderer() : std::nullopt;
    if (!renderer) return {RenderPath::Software, QStringLiteral("no OpenGL context could be made")};
    if (isSoftwareGlRenderer(*renderer))
        return {RenderPath::Software, QStringLiteral("software OpenGL renderer \"%1\"").arg(*renderer)};
    return {RenderPath::Hardware, QStringLiteral("OpenGL renderer \"%1\"").arg(*renderer)};
}

QByteArray softwareEngineFlags(const std::optional<QByteArray>& envFlags, const QStringList& arguments) {
    QList<QByteArray> words;
    if (envFlags) {
        words = envFlags->simplified().split(' ');
        words.removeAll(QByteArray());
    } else {
        const qsizetype start = arguments.indexOf(QStringLiteral("--webEngineArgs"));
        for (qsizetype i = start < 0 ? arguments.size() : start + 1; i < arguments.size(); ++i) {
            const QByteArray word = arguments[i].toLocal8Bit();
            words.append(word.contains(' ') ? '"' + word + '"' : word);
        }
    }
    // --disable-gpu: no GPU rasterisation or compositing; the compositor
    // draws frames in memory, which Qt's software scene graph shows as they are.
    static const QList<QByteArray> kSwitches = {QByteArrayLiteral("--disable-gpu")};
    for (const QByteArray& sw : kSwitches)
        if (!words.contains(sw)) words.append(sw);
    return words.join(' ');
}

}  // namespace tunova::shell

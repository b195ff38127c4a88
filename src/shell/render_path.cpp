#include "render_path.h"

#include <QByteArrayView>
#include <QList>

#include <algorithm>
#include <QRegularExpression>

namespace tunova::shell {

bool isSoftwareGlRenderer(QStringView renderer) {
    // The web engine uses a like pattern to refuse GPU acceleration on such drivers.
    static const QRegularExpression pattern(QStringLiteral("llvmpipe|softpipe|swrast|software|swiftshader|gdi generic"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(renderer.toString()).hasMatch();
}

std::optional<RenderChoice> choiceFromFacts(const RenderFacts& facts) {
    const QString choice = facts.userChoice.trimmed().toLower();
    if (choice == QLatin1String("software"))
        return RenderChoice{RenderPath::Software, QStringLiteral("chosen by TUNOVA_RENDERING")};
    if (choice == QLatin1String("hardware"))
        return RenderChoice{RenderPath::Hardware, QStringLiteral("chosen by TUNOVA_RENDERING")};
    if (!facts.quickBackend.isEmpty()) {
        const bool software = facts.quickBackend.trimmed().compare(QLatin1String("software"), Qt::CaseInsensitive) == 0;
        return RenderChoice{software ? RenderPath::Software : RenderPath::Hardware,
                            QStringLiteral("QT_QUICK_BACKEND is set")};
    }
    if (facts.softwareGlForced)
        return RenderChoice{RenderPath::Software, QStringLiteral("LIBGL_ALWAYS_SOFTWARE is set")};
    if (!facts.gpuDevicePresent) return RenderChoice{RenderPath::Software, QStringLiteral("no GPU device")};
    return std::nullopt;
}

RenderChoice chooseRenderPath(const RenderFacts& facts, const GlRendererProbe& probeGlRenderer) {
    if (auto decided = choiceFromFacts(facts)) return *decided;
    const std::optional<QString> renderer = probeGlRenderer ? probeGlRenderer() : std::nullopt;
    if (!renderer) return {RenderPath::Software, QStringLiteral("no OpenGL context could be made")};
    if (isSoftwareGlRenderer(*renderer))
        return {RenderPath::Software, QStringLiteral("software OpenGL renderer \"%1\"").arg(*renderer)};
    return {RenderPath::Hardware, QStringLiteral("OpenGL renderer \"%1\"").arg(*renderer)};
}

namespace {

constexpr QByteArrayView kDisableFeatures = "--disable-features=";

}  // namespace

QList<QByteArray> engineSwitches(RenderPath path, bool sandboxOff) {
    QList<QByteArray> switches;
    // No GPU rasterisation or compositing: the compositor draws frames in
    // memory, which Qt's software scene graph shows as they are.
    if (path == RenderPath::Software) switches.append(QByteArrayLiteral("--disable-gpu"));
    // The audio service runs in the main process rather than a process of
    // its own (one process less; its threads are the same). The engine's own
    // media-key handling and media session stay off: they would put a second
    // MPRIS player on the session bus, which media keys pick and which pauses
    // only the engine's element behind the player's back. The host's MPRIS
    // service is the player the desktop sees.
    switches.append(
        QByteArrayLiteral("--disable-features=AudioServiceOutOfProcess,HardwareMediaKeyHandling,MediaSessionService"));
    // Without the sandbox the zygote only pre-forks renderers; the player has one.
    if (sandboxOff) switches.append(QByteArrayLiteral("--no-zygote"));
    return switches;
}

QByteArray engineFlags(const std::optional<QByteArray>& envFlags, const QStringList& arguments,
                       const QList<QByteArray>& switches) {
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
    for (const QByteArray& sw : switches) {
        if (words.contains(sw)) continue;
        // The engine keeps only the last --disable-features, so the user's list is extended.
        if (sw.startsWith(kDisableFeatures)) {
            const auto given = std::find_if(words.begin(), words.end(),
                                            [](const QByteArray& w) { return w.startsWith(kDisableFeatures); });
            if (given != words.end()) {
                const QList<QByteArray> listed = given->mid(kDisableFeatures.size()).split(',');
                for (const QByteArray& feature : sw.mid(kDisableFeatures.size()).split(','))
                    if (!listed.contains(feature)) *given += ',' + feature;
                continue;
            }
        }
        words.append(sw);
    }
    return words.join(' ');
}

}  // namespace tunova::shell

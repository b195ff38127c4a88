// The start-up choice of the rendering path: software where the OpenGL driver
// rasterises in software or there is no GPU, hardware on a real GPU, and the
// user's own choice first.

#include "shell/render_path.h"

#include <gtest/gtest.h>

using tunova::shell::chooseRenderPath;
using tunova::shell::engineFlags;
using tunova::shell::engineSwitches;
using tunova::shell::GlRendererProbe;
using tunova::shell::isSoftwareGlRenderer;
using tunova::shell::RenderFacts;
using tunova::shell::RenderPath;

namespace {

// A probe that answers `renderer` and counts how often it was asked.
GlRendererProbe probeAnswering(std::optional<QString> renderer, int& calls) {
    // `renderer` is copied into the lambda, but `calls` is held by reference, so the caller's
    // counter must outlive the returned probe.
    return [renderer, &calls] {
        ++calls;
        return renderer;
    };
}

TEST(RenderPath, SoftwareRendererNames) {
    // The AMD row carries "LLVM 15.0.6" just as the llvmpipe row does, yet counts as hardware, so
    // "LLVM" alone must not decide. Mixed-case names such as "SwiftShader" and "Software
    // Rasterizer" must be recognised too.
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"SwiftShader Device (Subzero)", true},
        {"GDI Generic", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (Mesa 22.3.6)", false},
        {"", false},
    };
    for (const auto& [name, software] : cases)
        EXPECT_EQ(isSoftwareGlRenderer(QString::fromLatin1(name)), software) << name;
}

TEST(RenderPath, ChoiceFromTheMachine) {
    struct Case {
        const char* what;
        const char* userChoice;
        const char* quickBackend;
        bool softwareGlForced;
        bool gpuDevicePresent;
        // What the probe answers; nullopt stands for a context that could not be made, which must
        // lead to software.
        std::optional<QString> renderer;
        RenderPath want;
        // Whether the decision may need the probe at all. Where it is false, the facts alone must
        // settle the path.
        bool probed;
    };
    const QString gpu = QStringLiteral("Mesa Intel(R) UHD Graphics 620");
    const QString llvmpipe = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
    // The rows without probing often carry a renderer that points the other way: "no GPU device"
    // offers a hardware name and still expects software. A choice that wrongly listened to the
    // probe would therefore fail on the path as well as on the count. " Software " also shows that
    // blanks and capitals in the user's choice do not matter, while "fast" falls through to the
    // probe.
    const Case cases[] = {
        {"GPU device with a hardware driver", "", "", false, true, gpu, RenderPath::Hardware, true},
        {"GPU device, but the display only offers llvmpipe (Xvfb)", "", "", false, true, llvmpipe, RenderPath::Software,
         true},
        {"GPU device, but no context could be made", "", "", false, true, std::nullopt, RenderPath::Software, true},
        {"no GPU device: software without loading OpenGL", "", "", false, false, gpu, RenderPath::Software, false},
        {"Mesa forced to software", "", "", true, true, gpu, RenderPath::Software, false},
        {"user asks for software on a GPU", " Software ", "", false, true, gpu, RenderPath::Software, false},
        {"user asks for hardware without a GPU", "hardware", "", false, false, llvmpipe, RenderPath::Hardware, false},
        {"an unknown user choice is ignored", "fast", "", false, true, llvmpipe, RenderPath::Software, true},
        {"the user's Qt Quick backend is kept (software)", "", "software", false, true, gpu, RenderPath::Software,
         false},
        {"the user's Qt Quick backend is kept (other)", "", "rhi", false, false, llvmpipe, RenderPath::Hardware, false},
    };
    for (const Case& c : cases) {
        RenderFacts facts;
        facts.userChoice = QString::fromLatin1(c.userChoice);
        facts.quickBackend = QString::fromLatin1(c.quickBackend);
        facts.softwareGlForced = c.softwareGlForced;
        facts.gpuDevicePresent = c.gpuDevicePresent;
        // Declared inside the loop so each row counts from zero; the probe refers to it only
        // during this round.
        int calls = 0;
        const auto choice = chooseRenderPath(facts, probeAnswering(c.renderer, calls));
        EXPECT_EQ(choice.path, c.want) << c.what;
        // An exact count, so a choice that asks the probe twice fails just like one that asks when
        // it need not.
        EXPECT_EQ(calls, c.probed ? 1 : 0) << c.what;
        EXPECT_FALSE(choice.reason.isEmpty()) << c.what;
    }
}

TEST(RenderPath, EngineSwitchesOfEachPath) {
    using List = QList<QByteArray>;
    // The features are joined into one switch, and the lists below are compared element by
    // element, so order matters: `--disable-gpu` comes before it and `--no-zygote` after it.
    const QByteArray audio = "--disable-features=AudioServiceOutOfProcess,HardwareMediaKeyHandling,MediaSessionService";
    EXPECT_EQ(engineSwitches(RenderPath::Software, false), (List{"--disable-gpu", audio}));
    EXPECT_EQ(engineSwitches(RenderPath::Hardware, false), (List{audio}));
    EXPECT_EQ(engineSwitches(RenderPath::Hardware, true), (List{audio, "--no-zygote"}));
}

TEST(RenderPath, EngineSwitchesAddedOnceToTheUsersFlags) {
    // `--a` stands after `--webEngineArgs` but appears in none of the results below: when a value
    // is passed as the first argument, the command line's engine arguments are not taken in.
    const QStringList args = {QStringLiteral("tunova-desktop"), QStringLiteral("--webEngineArgs"),
                              QStringLiteral("--a")};
    const QList<QByteArray> gpu = {"--disable-gpu"};
    EXPECT_EQ(engineFlags(QByteArray(""), args, gpu), "--disable-gpu");
    // Blanks around the user's value are dropped, and the added switch follows after a single
    // space.
    EXPECT_EQ(engineFlags(QByteArray("  --host-rules=x  "), args, gpu), "--host-rules=x --disable-gpu");
    // A switch the user already has keeps its place and is not appended a second time.
    EXPECT_EQ(engineFlags(QByteArray("--disable-gpu --foo"), args, gpu), "--disable-gpu --foo");
    // The engine keeps one --disable-features: the user's list takes ours in.
    const QList<QByteArray> audio = {"--disable-features=AudioServiceOutOfProcess"};
    // The merge happens inside the user's switch: the feature goes to the end of `A,B`, and `--c`
    // still follows.
    EXPECT_EQ(engineFlags(QByteArray("--disable-features=A,B --c"), args, audio),
              "--disable-features=A,B,AudioServiceOutOfProcess --c");
    EXPECT_EQ(engineFlags(QByteArray("--disable-features=AudioServiceOutOfProcess,B"), args, audio),
              "--disable-features=AudioServiceOutOfProcess,B");
    // Each of several features is added once.
    const QList<QByteArray> several = {"--disable-features=A,X,Y"};
    // The user's X,B stay in front. Of A,X,Y, the X is already there and is skipped, so A and Y
    // are appended in their own order.
    EXPECT_EQ(engineFlags(QByteArray("--disable-features=X,B"), args, several), "--disable-features=X,B,A,Y");
}

TEST(RenderPath, EngineSwitchesKeepTheCommandLinesEngineArguments) {
    // Without the variable the engine's switches come from the command line
    // after --webEngineArgs; setting it would drop them, so they move into it.
    const auto flags = [](QStringList args) {
        // The program name goes first, as in a real argument list, so each case below lists only
        // what follows it.
        args.prepend(QStringLiteral("tunova-desktop"));
        // nullopt means the variable is not set, unlike the test above, where a value is always
        // given.
        return engineFlags(std::nullopt, args, {"--disable-gpu"});
    };
    EXPECT_EQ(flags({}), "--disable-gpu");
    // Without `--webEngineArgs`, `--foo` is an argument of the player and must not reach the
    // engine.
    EXPECT_EQ(flags({QStringLiteral("song.mp3"), QStringLiteral("--foo")}), "--disable-gpu");
    // The first switch contains a space, so it is quoted as a whole to remain one switch once all
    // are joined into one string. `song.mp3` stands before the marker and is left out.
    EXPECT_EQ(flags({QStringLiteral("song.mp3"), QStringLiteral("--webEngineArgs"),
                     QStringLiteral("--host-resolver-rules=MAP a.test 127.0.0.1:8443"),
                     QStringLiteral("--ignore-certificate-errors")}),
              "\"--host-resolver-rules=MAP a.test 127.0.0.1:8443\" --ignore-certificate-errors --disable-gpu");
    // The check for duplicates covers switches moved over from the command line too.
    EXPECT_EQ(flags({QStringLiteral("--webEngineArgs"), QStringLiteral("--disable-gpu")}), "--disable-gpu");
}

}  // namespace

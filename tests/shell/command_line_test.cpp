// The program's command line: which arguments are files to open, which are
// options (ours, Qt's, the web engine's), and what a mistake says.

#include "shell/command_line.h"
#include "shell/local_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using tunova::shell::CommandLine;
using tunova::shell::parseCommandLine;
using Action = CommandLine::Action;

namespace {

// A working folder with one of each kind of thing a user may name.
class CommandLineTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"song.mp3", "שיר.FLAC", "list.m3u8", "old.m3u", "saved.json", "notes.txt", "-dash.mp3",
                                 "Album/track.ogg"}) {
            const QString path = dir.filePath(QString::fromUtf8(name));
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    CommandLine parse(const QStringList& arguments) { return parseCommandLine(arguments, dir.path()); }
    QString at(const QString& name) { return QDir::cleanPath(dir.filePath(name)); }

    QTemporaryDir dir;
};

TEST_F(CommandLineTest, FilesFoldersAndPlaylistsComeOutAbsoluteInOrder) {
    const CommandLine line =
        parse({QStringLiteral("song.mp3"), QStringLiteral("Album"), QStringLiteral("./Album/../list.m3u8"),
               at(QStringLiteral("שיר.FLAC")), QStringLiteral("old.m3u"), QStringLiteral("saved.json"),
               QUrl::fromLocalFile(at(QStringLiteral("Album/track.ogg"))).toString()});
    EXPECT_EQ(line.action, Action::Run) << line.error.toStdString();
    EXPECT_EQ(line.paths,
              (QStringList{at(QStringLiteral("song.mp3")), at(QStringLiteral("Album")), at(QStringLiteral("list.m3u8")),
                           at(QStringLiteral("שיר.FLAC")), at(QStringLiteral("old.m3u")),
                           at(QStringLiteral("saved.json")), at(QStringLiteral("Album/track.ogg"))}));
    EXPECT_EQ(parse({}).action, Action::Run);
    EXPECT_TRUE(parse({}).paths.isEmpty());
}

TEST_F(CommandLineTest, OptionsOfQtAndTheWebEngineAreLeftToThem) {
    const struct {
        QStringList arguments;
        QStringList paths;
    } cases[] = {
        {{"-platform", "offscreen", "song.mp3"}, {"song.mp3"}},
        {{"--platform", "xcb", "-style=fusion", "-reverse", "song.mp3"}, {"song.mp3"}},
        {{"-qmljsdebugger=port:1234", "song.mp3"}, {"song.mp3"}},
        // The engine's switches follow --webEngineArgs; nothing after it is ours.
        {{"song.mp3", "--webEngineArgs", "--disable-gpu", "--host-resolver-rules=MAP * 127.0.0.1"}, {"song.mp3"}},
        // After "--" a name that starts with a dash is a file.
        {{"--", "-dash.mp3"}, {"-dash.mp3"}},
    };
    for (const auto& c : cases) {
        const CommandLine line = parse(c.arguments);
        EXPECT_EQ(line.action, Action::Run) << c.arguments.join(u' ').toStdString() << ": " << line.error.toStdString();
        QStringList expected;
        for (const QString& p : c.paths) expected << at(p);
        EXPECT_EQ(line.paths, expected) << c.arguments.join(u' ').toStdString();
    }
}

TEST_F(CommandLineTest, HelpAndVersionWinOverEverythingElse) {
    EXPECT_EQ(parse({QStringLiteral("--help")}).action, Action::Help);
    EXPECT_EQ(parse({QStringLiteral("missing.mp3"), QStringLiteral("-h")}).action, Action::Help);
    EXPECT_EQ(parse({QStringLiteral("--bogus"), QStringLiteral("--help")}).action, Action::Help);
    EXPECT_EQ(parse({QStringLiteral("--version")}).action, Action::Version);
    EXPECT_TRUE(tunova::shell::helpText().startsWith(QStringLiteral("Usage: tunova-desktop ")));
    EXPECT_EQ(tunova::shell::versionText(), QStringLiteral("Tunova Desktop ") + tunova::shell::programVersion());
    EXPECT_FALSE(tunova::shell::programVersion().isEmpty());
}

TEST_F(CommandLineTest, MistakesAreNamedWithANonZeroExit) {
    const struct {
        QStringList arguments;
        int exitCode;
        const char* text;
    } cases[] = {
        {{"--bogus", "song.mp3"},
         2,
         "tunova-desktop: unknown option '--bogus'\nTry 'tunova-desktop --help' for more information.\n"},
        {{"-x"}, 2, "tunova-desktop: unknown option '-x'\nTry 'tunova-desktop --help' for more information.\n"},
        {{"missing.mp3"}, 1, "tunova-desktop: no such file or folder: missing.mp3\n"},
        {{"notes.txt"}, 1, "tunova-desktop: not an audio file or playlist: notes.txt\n"},
        {{"ftp://example.com/a.mp3"},
         1,
         "tunova-desktop: only local files and http or https streams can be opened: ftp://example.com/a.mp3\n"},
        {{"file://otherhost/a.mp3"}, 1, "tunova-desktop: no such file or folder: file://otherhost/a.mp3\n"},
        {{"-dash.mp3"},
         2,
         "tunova-desktop: unknown option '-dash.mp3'\nTry 'tunova-desktop --help' for more information.\n"},
        // Every problem is named, not just the first.
        {{"a.mp3", "notes.txt", "b.mp3"},
         1,
         "tunova-desktop: no such file or folder: a.mp3\n"
         "tunova-desktop: not an audio file or playlist: notes.txt\n"
         "tunova-desktop: no such file or folder: b.mp3\n"},
    };
    for (const auto& c : cases) {
        const CommandLine line = parse(c.arguments);
        const std::string args = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(line.action, Action::Fail) << args;
        EXPECT_EQ(line.exitCode, c.exitCode) << args;
        EXPECT_TRUE(line.paths.isEmpty()) << args;
        EXPECT_EQ(tunova::shell::failureText(line).toStdString(), c.text) << args;
    }
}

// http and https addresses are live streams, passed on as addresses in their
// place among the files; nothing else with a scheme is taken.
TEST_F(CommandLineTest, StreamAddressesPassOnAsAddresses) {
    const CommandLine line =
        parse({QStringLiteral("song.mp3"), QStringLiteral("https://radio.example/live.mp3"),
               QStringLiteral("HTTP://Radio.Example:8000/stream?id=1&q=%D7%A9"), QStringLiteral("list.m3u8")});
    EXPECT_EQ(line.action, Action::Run) << line.error.toStdString();
    EXPECT_EQ(line.paths, (QStringList{at(QStringLiteral("song.mp3")), QStringLiteral("https://radio.example/live.mp3"),
                                       QStringLiteral("http://radio.example:8000/stream?id=1&q=%D7%A9"),
                                       at(QStringLiteral("list.m3u8"))}));

    for (const char* refused : {"https://", "http:///live.mp3", "https://user:secret@radio.example/live.mp3",
                                "https://radio.example/a b.mp3", "https://radio.example/a\tb", "ftp://radio.example/a",
                                "javascript://radio.example/%0Aalert(1)", "rtsp://radio.example/live"}) {
        const CommandLine bad = parse({QString::fromUtf8(refused)});
        EXPECT_EQ(bad.action, Action::Fail) << refused;
        EXPECT_TRUE(bad.paths.isEmpty()) << refused;
        EXPECT_EQ(bad.error.toStdString(),
                  std::string("only local files and http or https streams can be opened: ") + refused);
    }
}

TEST_F(CommandLineTest, BadPathsAreNamedAndTheOthersStillOpen) {
    const CommandLine line = parse({QStringLiteral("missing.mp3"), QStringLiteral("song.mp3"),
                                    QStringLiteral("notes.txt"), QStringLiteral("list.m3u8")});
    EXPECT_EQ(line.action, Action::Run);
    EXPECT_EQ(line.paths, (QStringList{at(QStringLiteral("song.mp3")), at(QStringLiteral("list.m3u8"))}));
    EXPECT_EQ(line.exitCode, 1);
    EXPECT_EQ(tunova::shell::failureText(line).toStdString(),
              "tunova-desktop: no such file or folder: missing.mp3\n"
              "tunova-desktop: not an audio file or playlist: notes.txt\n");
    // An unknown option still refuses the whole line.
    EXPECT_EQ(parse({QStringLiteral("--bogus"), QStringLiteral("song.mp3")}).action, Action::Fail);
}

TEST_F(CommandLineTest, ADeviceOrPipeIsNotAFile) {
    if (!QFileInfo::exists(QStringLiteral("/dev/null"))) GTEST_SKIP() << "no /dev/null";
    const CommandLine line = parse({QStringLiteral("/dev/null")});
    EXPECT_EQ(line.action, Action::Fail);
    EXPECT_EQ(line.error, QStringLiteral("not a regular file: /dev/null"));
}

}  // namespace

// A name whose bytes are not UTF-8 ("caf\xE9.mp3" in Latin-1) is named by its
// path text, as the scan names it, whether it comes as an argument, through
// an escaped file address or inside a folder of such a name.
TEST_F(CommandLineTest, NamesThatAreNotUtf8AreFoundByTheirBytes) {
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray raw = folder + "/caf\xE9.mp3";
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QString text = tunova::shell::pathTextFromNative(raw);
    ASSERT_EQ(text, at(QStringLiteral("caf")) + QChar(0xEFE9) + QStringLiteral(".mp3"));

    const CommandLine line = parse({text, tunova::shell::pathTextFromNative("caf\xE9.mp3"),
                                    QStringLiteral("file://") + dir.path() + "/caf%E9.mp3",
                                    QStringLiteral("file://localhost") + dir.path() + "/caf%e9.mp3"});
    EXPECT_EQ(line.action, Action::Run) << line.error.toStdString();
    EXPECT_EQ(line.paths, (QStringList{text, text, text, text}));

    // The same name in UTF-8 is another file, which is not there.
    const CommandLine other = parse({QStringLiteral("file://") + dir.path() + "/caf%C3%A9.mp3"});
    EXPECT_EQ(other.action, Action::Fail);
}

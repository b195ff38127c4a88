// Revealing files and opening addresses: what is started, with which
// arguments, and what is refused. Stand-in programs on PATH record their
// arguments, so nothing real is started.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "commands/shell_commands.h"
#include "support.h"

using namespace tunova::commands;
using tunova::test::readFile;
using tunova::test::TempDir;
using tunova::test::writeFile;

namespace {

// How the stand-in for dbus-send answers.
enum class Dbus { Answers, NoService, NoReply };

// Puts stand-ins for xdg-open and dbus-send first on PATH for the test's life.
// Each writes its arguments, one per line, to NAME.args in the folder.
class FakePrograms {
public:
    // The old PATH stays behind the new folder because the scripts themselves call mv, which is
    // looked up there. The scripts are written and made executable before PATH changes.
    explicit FakePrograms(Dbus dbus) : oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        for (const std::string name : {"xdg-open", "dbus-send"}) {
            const std::string script = dir_ / name;
            std::string ending = "exit 0\n";
            // Only dbus-send can be made to fail. It then prints the error name on stderr and
            // exits with 1, while xdg-open exits with 0 in every mode.
            if (name == "dbus-send" && dbus == Dbus::NoService)
                ending = "echo 'Error org.freedesktop.DBus.Error.ServiceUnknown: not provided' >&2\nexit 1\n";
            if (name == "dbus-send" && dbus == Dbus::NoReply)
                ending = "echo 'Error org.freedesktop.DBus.Error.NoReply: Did not receive a reply' >&2\nexit 1\n";
            // The arguments go to a .tmp file that is then renamed, so NAME.args appears only when
            // it is complete and a polling reader cannot catch half of it. The ending comes last,
            // so a failing dbus-send has recorded its arguments too.
            writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + dir_ / name +
                                  ".args.tmp\"\nmv \"" + dir_ / name + ".args.tmp\" \"" + dir_ / name + ".args\"\n" +
                                  ending);
            ::chmod(script.c_str(), 0755);
        }
        ::setenv("PATH", (dir_.path() + ":" + oldPath_).c_str(), 1);
    }
    // This body runs before the members are destroyed, so PATH stops naming the folder before dir_
    // removes it.
    ~FakePrograms() { ::setenv("PATH", oldPath_.c_str(), 1); }

    // The arguments a stand-in received (waits briefly: it runs detached).
    std::string args(const std::string& name) const {
        const std::string file = dir_ / (name + ".args");
        // At most 200 waits of 10 ms, about two seconds, and none once the file is there.
        for (int i = 0; i < 200 && !std::filesystem::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::filesystem::exists(file) ? readFile(file) : std::string("<not started>");
    }
    // Looks once without waiting, so a test that expects no start has to sleep first.
    bool started(const std::string& name) const { return std::filesystem::exists(dir_ / (name + ".args")); }

private:
    TempDir dir_;
    std::string oldPath_;
};

}  // namespace

TEST(OpenExternalUrl, OnlyWebAddressesAreAllowed) {
    struct Case {
        std::string url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.org/a?b=1&c=2", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"mailto:someone@example.org", false},
        {"mailto:x@example.org?body=PRIVATE%20KEY", false},
        {"https:example.org", false},
        {"https:///etc/passwd", false},
        {"https://", false},
        {"https://example.org/" + std::string(2048, 'a'), false},
        {"https://example.org/" + std::string(2000, 'a'), true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {"/usr/bin/xterm", false},
        {"--help", false},
        {"", false},
        {"example.org", false},
        {"https://example.org/\nrm -rf", false},
    };
    for (const auto& c : cases) EXPECT_EQ(!refusedUrlReason(c.url).has_value(), c.allowed) << c.url;
}

TEST(OpenExternalUrl, HandsTheAddressOverAsOneArgument) {
    FakePrograms fake(Dbus::Answers);
    const std::string url = "https://example.org/search?q=a&b=\"c\";touch /tmp/pwned;'d' $(id) `id`";
    ASSERT_TRUE(openExternalUrl(url).ok());
    EXPECT_EQ(fake.args("xdg-open"), url + "\n");
    EXPECT_FALSE(std::filesystem::exists("/tmp/pwned"));
}

TEST(OpenExternalUrl, RefusedAddressStartsNothing) {
    FakePrograms fake(Dbus::Answers);
    const auto result = openExternalUrl("file:///etc/passwd");
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().find("only http and https"), std::string::npos);
    // Gives a program started by mistake time to leave its record, since started() does not wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fake.started("xdg-open"));
}

TEST(ShowItemInFolder, AsksTheFileManagerToSelectTheFile) {
    FakePrograms fake(Dbus::Answers);
    ASSERT_TRUE(showItemInFolder("/Music/My Album/a,b & c.mp3").ok());
    const std::string args = fake.args("dbus-send");
    EXPECT_NE(args.find("--dest=org.freedesktop.FileManager1\n"), std::string::npos) << args;
    EXPECT_NE(args.find("org.freedesktop.FileManager1.ShowItems\n"), std::string::npos) << args;
    // The comma must arrive as %2C because dbus-send separates array items at commas; a bare one
    // would turn this path into two items.
    EXPECT_NE(args.find("array:string:file:///Music/My%20Album/a%2Cb%20%26%20c.mp3\n"), std::string::npos) << args;
    EXPECT_FALSE(fake.started("xdg-open"));
}

TEST(ShowItemInFolder, FallsBackToOpeningTheFolder) {
    FakePrograms fake(Dbus::NoService);
    ASSERT_TRUE(showItemInFolder("/Music/My Album/song.mp3").ok());
    // The folder is opened, not the song, so the last path component is gone from the address.
    EXPECT_EQ(fake.args("xdg-open"), "file:///Music/My%20Album\n");
}

TEST(ShowItemInFolder, AFileManagerThatIsSlowToStartIsNotDoubledByTheFolder) {
    FakePrograms fake(Dbus::NoReply);
    ASSERT_TRUE(showItemInFolder("/Music/song.mp3").ok());
    // Checked without waiting: dbus-send must have recorded its arguments by the time
    // showItemInFolder returns.
    EXPECT_TRUE(fake.started("dbus-send"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fake.started("xdg-open"));
}

TEST(ShowItemInFolder, FailureToStartAnythingIsReported) {
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    TempDir empty;
    ::setenv("PATH", empty.path().c_str(), 1);
    // The result is kept and PATH restored before the assertions, because a failing ASSERT leaves
    // the test at once.
    const auto result = showItemInFolder("/Music/song.mp3");
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
}

TEST(FileUri, PercentEncodesEverythingButUnreservedAndSlashes) {
    // Each byte is encoded on its own, so the two-byte UTF-8 letter becomes %D7%A9.
    EXPECT_EQ(fileUri("/a b/\xD7\xA9#%?.mp3"), "file:///a%20b/%D7%A9%23%25%3F.mp3");
    EXPECT_EQ(fileUri("/x-y_z.~1"), "file:///x-y_z.~1");
}

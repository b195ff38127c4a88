// Windows path rules of the commands (Windows builds only, run under Wine by
// scripts/windows-check): drive letters and back-slashes in what the commands
// return, UTF-16 names (unpaired surrogates escaped like Linux names that are
// not UTF-8), paths beyond 260 characters, names Win32 keeps for devices,
// the read-only attribute, the replace of a rewritten file, and files other
// programs hold open.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "commands/path_text.h"
#include "commands/platform.h"
#include "commands/platform_windows.h"
#include "commands/result.h"
#include "commands/scanner.h"
#include "commands/tag_writer.h"
#include "commands/text.h"
#include "commands/text_files.h"
#include "support.h"

using namespace tunova::commands;
using tunova::test::TempDir;
using tunova::test::writeFile;
namespace win = tunova::commands::platform::windows;

namespace {

// Makes a file by its UTF-16 name with the system's own call, so that names
// no UTF-8 can carry are possible.
void makeFileW(const std::wstring& path, const std::string& bytes) {
    const HANDLE h =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

bool isDriveAbsolute(const std::string& path) {
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\' &&
           path.find('/') == std::string::npos;
}

void collectPaths(const ScannedFolder& folder, std::vector<std::string>& out) {
    out.push_back(folder.path);
    for (const auto& t : folder.tracks) out.push_back(t.path);
    for (const auto& f : folder.subfolders) collectPaths(f, out);
}

}  // namespace

TEST(WindowsPaths, ConversionBetweenUtf16AndTheCommandsForm) {
    const struct {
        std::wstring wide;
        std::string narrow;
    } cases[] = {
        {L"C:\\Music\\a.mp3", "C:\\Music\\a.mp3"},
        {L"\x05E9\x05DC\x05D5\x05DD.mp3", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.mp3"},
        {L"\xD83C\xDFB5.mp3", "\xF0\x9F\x8E\xB5.mp3"},  // a pair: one code point
        {L"a\xD800.mp3", "a\xED\xA0\x80.mp3"},          // a lone high surrogate
        {L"\xDFFFz", "\xED\xBF\xBFz"},                  // a lone low surrogate
        {L"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},  // reversed, so no pair
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win::narrow(c.wide), c.narrow);
        EXPECT_EQ(win::widen(c.narrow), c.wide);
    }
}

TEST(WindowsPaths, SystemPathForms) {
    const struct {
        std::string path;
        std::wstring system;
    } cases[] = {
        {"C:\\Music\\a.mp3", L"\\\\?\\C:\\Music\\a.mp3"},
        {"C:/Music/Album/../b.mp3", L"\\\\?\\C:\\Music\\b.mp3"},
        {"C:\\Music\\.\\x\\\\y.mp3", L"\\\\?\\C:\\Music\\x\\y.mp3"},
        {"C:\\..\\a", L"\\\\?\\C:\\a"},
        {"\\\\server\\share\\Music\\a.mp3", L"\\\\?\\UNC\\server\\share\\Music\\a.mp3"},
        {"\\\\?\\C:\\Music\\CON", L"\\\\?\\C:\\Music\\CON"},  // taken as it stands
        // Names Win32 would turn into a device or trim stay what they are.
        {"C:\\Music\\CON", L"\\\\?\\C:\\Music\\CON"},
        {"C:\\Music\\nul.txt", L"\\\\?\\C:\\Music\\nul.txt"},
        {"C:\\Music\\Track. ", L"\\\\?\\C:\\Music\\Track. "},
    };
    for (const auto& c : cases) EXPECT_EQ(win::systemPath(c.path), c.system) << c.path;
    EXPECT_EQ(win::fromSystemPath(L"\\\\?\\C:\\Music\\a.mp3"), "C:\\Music\\a.mp3");
    EXPECT_EQ(win::fromSystemPath(L"\\\\?\\UNC\\server\\share\\a.mp3"), "\\\\server\\share\\a.mp3");
}

TEST(WindowsPaths, ScanReturnsDriveLettersAndBackSlashes) {
    TempDir dir;
    tunova::test::makeDirs(dir / "Album");
    writeFile(dir / "Album\\one.mp3", "x");
    writeFile(dir / "two.mp3", "x");
    const auto scanned = scanDirectory(dir.path());
    ASSERT_TRUE(scanned.ok()) << scanned.error();
    std::vector<std::string> paths;
    collectPaths(scanned.value(), paths);
    ASSERT_EQ(paths.size(), 4u);
    for (const auto& path : paths) EXPECT_TRUE(isDriveAbsolute(path)) << path;
    EXPECT_EQ(paths[1], dir / "two.mp3");
    // A folder as a program might write it (forward slashes, "." and "..")
    // resolves to the system's own form.
    const auto resolved = platform::resolvedPath(dir.path() + "/Album/../.");
    ASSERT_TRUE(resolved.ok()) << resolved.error();
    EXPECT_TRUE(isDriveAbsolute(resolved.value())) << resolved.value();
    EXPECT_EQ(pathFileName(resolved.value()), pathFileName(dir.path()));
    EXPECT_EQ(platform::fileStatus(resolved.value()).value().kind, platform::FileKind::Directory);
}

TEST(WindowsPaths, NamesThatAreNotUnicodeAreEscapedAndStayReachable) {
    if (tunova::test::underWine())
        GTEST_SKIP() << "Wine cannot make a file whose name holds an unpaired surrogate (its names live on a "
                        "UTF-8 file system)";
    TempDir dir;
    const std::wstring folder = win::systemPath(dir.path());
    makeFileW(folder + L"\\bad\xD800name.mp3", "x");
    makeFileW(folder + L"\\\x05E9\x05D9\x05E8.mp3", "x");
    const auto scanned = scanDirectory(dir.path());
    ASSERT_TRUE(scanned.ok()) << scanned.error();
    const auto& tracks = scanned.value().tracks;
    ASSERT_EQ(tracks.size(), 2u);
    // The lone surrogate's three bytes, each as U+EF00 plus the byte (as a
    // Linux name's invalid bytes are); the display name shows U+FFFD.
    const std::string escaped = "bad\xEE\xBF\xAD\xEE\xBE\xA0\xEE\xBE\x80name.mp3";
    EXPECT_EQ(tracks[0].path, dir.path() + "\\" + escaped);
    EXPECT_EQ(tracks[0].name, "bad\xEF\xBF\xBDname");
    EXPECT_EQ(tracks[1].name, "\xD7\xA9\xD7\x99\xD7\xA8");
    // Every command gets back to the same file from the text form.
    for (const auto& track : tracks) {
        const auto native = nativePathFromText(track.path);
        ASSERT_TRUE(native.has_value());
        EXPECT_EQ(platform::fileStatus(*native).value().size, 1u) << track.path;
        const auto lrc = lrcPathFor(*native);
        ASSERT_TRUE(lrc.has_value());
        ASSERT_TRUE(writeTextFile(*lrc, "[00:01.00]la").ok());
        EXPECT_EQ(readLrcFile(*native).value(), "[00:01.00]la") << track.path;
    }
}

TEST(WindowsPaths, LongPathsBeyondTheOldLimit) {
    TempDir dir;
    std::string deep = dir.path();
    while (deep.size() < 400) {
        deep += "\\" + std::string(40, 'd');
        ASSERT_TRUE(CreateDirectoryW(win::systemPath(deep).c_str(), nullptr)) << GetLastError();
    }
    const std::string track = deep + "\\song.mp3";
    ASSERT_TRUE(writeTextFile(track, "not audio").ok());
    EXPECT_EQ(readTextFile(track).value(), "not audio");
    const auto scanned = scanDirectory(dir.path());
    ASSERT_TRUE(scanned.ok()) << scanned.error();
    const ScannedFolder* folder = &scanned.value();
    while (!folder->subfolders.empty()) folder = &folder->subfolders.front();
    ASSERT_EQ(folder->tracks.size(), 1u);
    EXPECT_EQ(folder->tracks[0].path, track);
    EXPECT_GT(track.size(), 260u);
}

TEST(WindowsPaths, DeviceNamesAreFilesOfThatName) {
    // "CON", "NUL" and the rest open devices through plain Win32 paths; the
    // commands take every name literally, so what a folder lists under such a
    // name is the file they read, write and scan, and no device is touched.
    if (tunova::test::underWine())
        GTEST_SKIP() << "under Wine \"CON\" opens the console even in the long path form, and the test hangs";
    TempDir dir;
    for (const std::string name : {"CON", "nul.txt", "Aux.lrc", "COM1.m3u", "Track. "}) {
        const std::string path = dir / name;
        ASSERT_TRUE(writeTextFile(path, "text of " + name).ok()) << name;
        const auto status = platform::fileStatus(path);
        ASSERT_TRUE(status.ok()) << name;
        EXPECT_EQ(status.value().kind, platform::FileKind::Regular) << name;
        EXPECT_EQ(readTextFile(path).value(), "text of " + name) << name;
    }
    std::vector<std::string> listed;
    ASSERT_TRUE(platform::listDirectory(dir.path(), [&](const platform::DirectoryEntry& e) {
                    listed.push_back(e.name());
                }).ok());
    EXPECT_EQ(listed.size(), 5u);
    makeFileW(win::systemPath(dir / "con.mp3"), "x");
    const auto scanned = scanDirectory(dir.path());
    ASSERT_TRUE(scanned.ok()) << scanned.error();
    ASSERT_EQ(scanned.value().tracks.size(), 1u);
    EXPECT_EQ(scanned.value().tracks[0].path, dir / "con.mp3");
}

TEST(WindowsPaths, ReadOnlyAttributeRefusesWritesAndKeepsTheFile) {
    TempDir dir;
    const std::string path = dir / "locked.lrc";
    writeFile(path, "old");
    ASSERT_TRUE(SetFileAttributesW(win::systemPath(path).c_str(), FILE_ATTRIBUTE_READONLY));
    const auto written = writeTextFile(path, "new");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.errorCode(), codes::kPermissionDenied) << written.error();
    EXPECT_NE(written.error().find("(os error 5)"), std::string::npos) << written.error();
    EXPECT_EQ(readTextFile(path).value(), "old");
    SetFileAttributesW(win::systemPath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsPaths, ReplaceKeepsAttributesAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir / "list.m3u8";
    writeFile(path, "old");
    ASSERT_TRUE(SetFileAttributesW(win::systemPath(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(writeTextFile(path, "new content").ok());
    EXPECT_EQ(readTextFile(path).value(), "new content");
    EXPECT_TRUE(GetFileAttributesW(win::systemPath(path).c_str()) & FILE_ATTRIBUTE_HIDDEN);
    // A new file is moved into place the same way.
    ASSERT_TRUE(writeTextFile(dir / "fresh.txt", "made").ok());
    std::vector<std::string> listed;
    (void)platform::listDirectory(dir.path(), [&](const platform::DirectoryEntry& e) { listed.push_back(e.name()); });
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"fresh.txt", "list.m3u8"}));
}

TEST(WindowsPaths, FilesHeldOpenByOthersFailClearly) {
    TempDir dir;
    writeFile(dir / "held.lrc", "old");
    tunova::test::copyFixture("cbr.mp3", dir);
    const std::string track = tunova::test::readFile(dir / "cbr.mp3");
    const struct {
        std::string name;
        std::function<Result<Unit>(const std::string&)> write;
    } cases[] = {
        {"held.lrc", [](const std::string& p) { return writeTextFile(p, "new"); }},
        {"cbr.mp3",
         [](const std::string& p) {
             return writeTags(p, {"T", {}, {}, {}, {}, {}});
         }},
    };
    for (const auto& c : cases) {
        const std::string path = dir / c.name;
        // Another program holds the file open and shares it with nobody.
        const HANDLE held = CreateFileW(win::systemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
        const auto written = c.write(path);
        const auto read = readTextFile(path);
        CloseHandle(held);
        ASSERT_FALSE(written.ok()) << c.name;
        EXPECT_EQ(written.errorCode(), codes::kInUse) << written.error();
        ASSERT_FALSE(read.ok()) << c.name;
        EXPECT_EQ(read.errorCode(), codes::kInUse) << read.error();
        EXPECT_NE(read.error().find("(os error 32)"), std::string::npos) << read.error();
    }
    // Nothing changed, and no temporary copy is left behind.
    EXPECT_EQ(tunova::test::readFile(dir / "held.lrc"), "old");
    EXPECT_EQ(tunova::test::readFile(dir / "cbr.mp3"), track);
    std::vector<std::string> listed;
    (void)platform::listDirectory(dir.path(), [&](const platform::DirectoryEntry& e) { listed.push_back(e.name()); });
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"cbr.mp3", "held.lrc"}));
}

// What the page may read, write and scan through the bridge when the shell
// keeps grants: only what the user handed over, judged with links resolved.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bridge/dispatch.h"
#include "bridge/records.h"
#include "commands/grants.h"
#include "commands/result.h"
#include "commands/text.h"
#include "support.h"

namespace {

using tunova::bridge::dispatch;
using tunova::bridge::Json;
using tunova::commands::Grants;
using tunova::test::TempDir;
using tunova::test::writeFile;
namespace fs = std::filesystem;

// A library folder, a folder beside it that was never handed over, and links
// from the first into the second.
struct Home {
    TempDir dir;
    std::string library = dir / "library";
    std::string secret = dir / "secret";
    Grants grants;
    bool links = true;  // the links below were made

    Home() {
        fs::create_directories(library + "/album");
        fs::create_directories(secret);
        writeFile(library + "/album/song.mp3", "not really audio");
        writeFile(library + "/album/song.lrc", "[00:01.00]line");
        writeFile(library + "/album/list.m3u", "song.mp3\n");
        writeFile(secret + "/id_rsa", "PRIVATE KEY");
        writeFile(secret + "/other.lrc", "[00:01.00]secret");
        writeFile(secret + "/playlist.json", "[]");
        writeFile(library + "/album/escape.mp3", "x");
        writeFile(library + "/album/escape2.mp3", "x");
#ifdef _WIN32
        // Wine makes no symbolic links: the cases through them are left out
        // there (they run on Windows).
        if (tunova::test::underWine()) {
            links = false;
            grants.grant(library, Grants::Kind::Folder);
            return;
        }
#endif
        // A lyrics file that is a link out of the library, beside a track.
        fs::create_symlink(secret + "/id_rsa", library + "/album/escape.lrc");
        fs::create_symlink(secret + "/other.lrc", library + "/album/escape2.lrc");
        // A folder link inside the library that leads out of it.
        fs::create_directory_symlink(secret, library + "/door");
        grants.grant(library, Grants::Kind::Folder);
    }

    tunova::bridge::Outcome run(const std::string& command, const Json& args) const {
        return dispatch(command, args.dump(), {}, nullptr, nullptr, &grants);
    }
};

TEST(Grants, ThePageReachesOnlyWhatWasHandedOver) {
    Home home;
    home.grants.grant(home.library + "/album/list.m3u", Grants::Kind::File);
    const std::string lib = home.library;
    struct Case {
        std::string command;
        Json args;
        bool allowed;
    };
    const Case cases[] = {
        // The library folder and what lies in it may be scanned; nothing else.
        {"scan_directory_native", {{"dirPath", lib}}, true},
        {"scan_directory_native", {{"dirPath", lib + "/album"}}, true},
        {"scan_directory_native", {{"dirPath", home.secret}}, false},
        {"scan_directory_native", {{"dirPath", home.dir.path()}}, false},
        {"scan_directory_native", {{"dirPath", "/"}}, false},
        {"scan_directory_native", {{"dirPath", lib + "/.."}}, false},
        {"scan_directory_native", {{"dirPath", lib + "/door"}}, false},
        {"scan_directory_native", {{"dirPath", "album"}}, false},
        // Text: the one file handed over, nothing beside it, nothing by a detour.
        {"read_text_file", {{"filePath", lib + "/album/list.m3u"}}, true},
        {"read_text_file", {{"filePath", lib + "/album/../album/./list.m3u"}}, true},
        {"read_text_file", {{"filePath", lib + "/album/song.lrc"}}, false},
        {"read_text_file", {{"filePath", home.secret + "/id_rsa"}}, false},
        {"read_text_file", {{"filePath", lib + "/../secret/id_rsa"}}, false},
        {"read_text_file", {{"filePath", lib + "/door/id_rsa"}}, false},
        {"read_text_file", {{"filePath", "/proc/self/environ"}}, false},
        {"read_text_file", {{"filePath", "/etc/passwd"}}, false},
        // Writing needs the save dialog.
        {"write_text_file", {{"filePath", lib + "/album/list.m3u"}, {"content", "x"}}, false},
        {"write_text_file", {{"filePath", lib + "/new.json"}, {"content", "x"}}, false},
        {"write_text_file", {{"filePath", home.secret + "/playlist.json"}, {"content", "x"}}, false},
        // Lyrics: the LRC file beside a track in the library, not one it links to elsewhere.
        {"read_lrc_file", {{"filePath", lib + "/album/song.mp3"}}, true},
        {"read_lrc_file", {{"filePath", lib + "/album/escape.mp3"}}, false},
        {"read_lrc_file", {{"filePath", lib + "/album/escape2.mp3"}}, false},
        {"read_lrc_file", {{"filePath", lib + "/door/other.mp3"}}, false},
        {"read_lrc_file", {{"filePath", home.secret + "/other.mp3"}}, false},
        {"read_lrc_file", {{"filePath", lib + "/../secret/other.mp3"}}, false},
    };
    for (const auto& c : cases) {
        const std::string text = c.args.dump();
        if (!home.links && (text.find("escape") != std::string::npos || text.find("door") != std::string::npos))
            continue;
        const auto outcome = home.run(c.command, c.args);
        const bool refused = !outcome.ok && outcome.code == tunova::commands::codes::kNotGranted;
        EXPECT_EQ(refused, !c.allowed) << c.command << " " << c.args.dump() << ": " << outcome.text;
        if (c.allowed) {
            EXPECT_TRUE(outcome.ok) << c.command << " " << c.args.dump() << ": " << outcome.text;
        }
    }
    // Nothing refused was written.
    EXPECT_FALSE(fs::exists(lib + "/new.json"));
    EXPECT_EQ(tunova::test::readFile(home.secret + "/playlist.json"), "[]");
    EXPECT_EQ(tunova::test::readFile(lib + "/album/list.m3u"), "song.mp3\n");
}

TEST(Grants, TheSaveDialogsPathMayBeWrittenAndReadBack) {
    Home home;
    const std::string target = home.secret + "/backup.json";
    ASSERT_FALSE(home.run("write_text_file", {{"filePath", target}, {"content", "{}"}}).ok);
    home.grants.grant(target, Grants::Kind::Save);  // not there yet: granted through its folder
    const auto written = home.run("write_text_file", {{"filePath", target}, {"content", "{\"a\":1}"}});
    ASSERT_TRUE(written.ok) << written.text;
    const auto read = home.run("read_text_file", {{"filePath", target}});
    ASSERT_TRUE(read.ok) << read.text;
    EXPECT_EQ(read.text, Json("{\"a\":1}").dump());
    // Only that file: its neighbours stay out of reach.
    EXPECT_FALSE(home.run("write_text_file", {{"filePath", home.secret + "/id_rsa"}, {"content", ""}}).ok);
    EXPECT_FALSE(home.run("read_text_file", {{"filePath", home.secret + "/id_rsa"}}).ok);
    EXPECT_EQ(tunova::test::readFile(home.secret + "/id_rsa"), "PRIVATE KEY");
}

TEST(Grants, AFileHandedOverBringsItsOwnLyricsOnly) {
    Home home;
    home.grants.grant(home.secret + "/other.lrc", Grants::Kind::File);
    writeFile(home.secret + "/other.mp3", "x");
    Grants fileOnly;
    fileOnly.grant(home.secret + "/other.mp3", Grants::Kind::File);
    const auto lyrics = dispatch("read_lrc_file", Json{{"filePath", home.secret + "/other.mp3"}}.dump(), {}, nullptr,
                                 nullptr, &fileOnly);
    ASSERT_TRUE(lyrics.ok) << lyrics.text;
    EXPECT_EQ(lyrics.text, Json("[00:01.00]secret").dump());
    // Beside the file, but no folder: no scan, no other file's companions,
    // and other files are no text to read.
    EXPECT_FALSE(fileOnly.mayReadCompanion(home.secret + "/id_rsa"));
    EXPECT_FALSE(fileOnly.mayReadCompanion(home.secret + "/playlist.json"));
    EXPECT_TRUE(fileOnly.mayReadCompanion(home.secret + "/other.lrc"));
    EXPECT_FALSE(
        dispatch("scan_directory_native", Json{{"dirPath", home.secret}}.dump(), {}, nullptr, nullptr, &fileOnly).ok);
    EXPECT_FALSE(
        dispatch("read_text_file", Json{{"filePath", home.secret + "/id_rsa"}}.dump(), {}, nullptr, nullptr, &fileOnly)
            .ok);
}

TEST(Grants, WithoutGrantsTheToolsReachEveryPath) {
    // tunova-cli passes none: its user names the paths.
    Home home;
    const auto read = dispatch("read_text_file", Json{{"filePath", home.secret + "/playlist.json"}}.dump());
    EXPECT_TRUE(read.ok) << read.text;
}

TEST(Grants, ATreeGrantCoversEverythingInsideItOnly) {
    TempDir dir;
    fs::create_directories(dir / "tree/sub");
    writeFile(dir / "outside.json", "[]");
    Grants grants;
    grants.grant(dir / "tree", Grants::Kind::Tree);
    EXPECT_TRUE(grants.mayWriteText(dir / "tree/sub/new.json"));
    EXPECT_TRUE(grants.mayScan(dir / "tree/sub"));
    EXPECT_FALSE(grants.mayReadText(dir / "outside.json"));
    EXPECT_FALSE(grants.mayWriteText(dir / "tree/../outside.json"));
    EXPECT_FALSE(grants.mayWriteText(dir / "tree/missing/../../outside2.json"));
    // A path that cannot be resolved grants nothing.
    Grants none;
    none.grant(dir / "missing", Grants::Kind::Folder);
    none.grant("relative/path", Grants::Kind::Folder);
    EXPECT_FALSE(none.mayScan(dir / "missing"));
    EXPECT_FALSE(none.mayScan(dir.path()));
}

TEST(Grants, FolderContainmentIsBySegment) {
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    };
    const Case cases[] = {
        {"/music/a.mp3", "/music", true},
        {"/music", "/music", true},
        {"/anything", "/", true},
        {"/music2/a.mp3", "/music", false},
        {"/mus", "/music", false},
#ifdef _WIN32
        // Names are compared as Windows compares them: without regard to
        // case, and either separator for the other.
        {"C:\\Music\\a.mp3", "C:\\Music", true},
        {"c:\\music\\a.mp3", "C:\\MUSIC", true},
        {"C:\\\xC3\x84lbum\\a.mp3", "c:\\\xC3\xA4lbum", true},
        {"C:/Music/Album/a.mp3", "C:\\Music", true},
        {"C:\\Music2\\a.mp3", "C:\\Music", false},
        {"C:\\anything", "C:\\", true},
        {"D:\\Music\\a.mp3", "C:\\Music", false},
        {"D:\\anything", "C:\\", false},
        {"\\\\server\\share\\a.mp3", "\\\\server\\share", true},
        {"\\\\server\\shared\\a.mp3", "\\\\server\\share", false},
#else
        // Elsewhere case tells names apart.
        {"/Music/a.mp3", "/music", false},
#endif
    };
    for (const auto& c : cases)
        EXPECT_EQ(tunova::commands::isInsideFolder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST(Grants, OnlyAbsolutePathsAreGranted) {
    struct Case {
        const char* path;
        bool absolute;
    };
    const Case cases[] = {
        {"relative/path", false},
        {"", false},
#ifdef _WIN32
        {"C:\\Music", true},
        {"C:/Music", true},
        {"\\\\server\\share\\Music", true},
        {"\\\\?\\C:\\Music", true},
        // On the current drive, or in the drive's current folder.
        {"\\Music", false},
        {"C:Music", false},
#else
        {"/music", true},
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(tunova::commands::pathIsAbsolute(c.path), c.absolute) << c.path;
}

}  // namespace

// Text files and the lyrics file lookup.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>

#include "commands/text.h"
#include "commands/text_decoding.h"
#include "commands/text_files.h"
#include "support.h"

using namespace tunova::commands;
using tunova::test::readFile;
using tunova::test::TempDir;
using tunova::test::writeFile;

// Reading is strict by default: bytes that are not UTF-8 make the read fail rather than being
// replaced. The exception among these cases is the .M3U name, upper case here, where the single
// byte E9 comes back as the UTF-8 pair C3 A9. A byte-order mark and CRLF line ends come back
// unchanged.
TEST(ReadTextFile, ReturnsContentOrTheFailureText) {
    TempDir dir;
    struct Case {
        std::string name, bytes;
        bool ok;
        // Holds the content when ok is true and the error text when it is false.
        std::string expected;
    };
    const Case cases[] = {
        {"bom.lrc", "\xEF\xBB\xBF[00:01.00]hi\r\n", true, "\xEF\xBB\xBF[00:01.00]hi\r\n"},
        {"empty.txt", "", true, ""},
        {"hebrew.txt", "\xD7\xA9\xD7\x99\xD7\xA8", true, "\xD7\xA9\xD7\x99\xD7\xA8"},
        {"latin1.lrc", "caf\xE9", false, "stream did not contain valid UTF-8"},
        {"utf16.txt", "\xFF\xFEh\0", false, "stream did not contain valid UTF-8"},
        // An M3U playlist may be in a legacy code page (an M3U8 is UTF-8).
        {"legacy.M3U", "#EXTM3U\n/Music/Caf\xE9 del Mar.mp3\n", true, "#EXTM3U\n/Music/Caf\xC3\xA9 del Mar.mp3\n"},
        {"legacy.m3u8", "/Music/Caf\xE9.mp3\n", false, "stream did not contain valid UTF-8"},
    };
    for (const auto& c : cases) {
        writeFile(dir / c.name, c.bytes);
        const auto result = readTextFile(dir / c.name);
        // This has to stop the test on a mismatch, because the next line picks value() or error()
        // by c.ok and relies on the result being in that state.
        ASSERT_EQ(result.ok(), c.ok) << c.name;
        EXPECT_EQ(c.ok ? result.value() : result.error(), c.expected) << c.name;
    }
    const auto missing = readTextFile(dir / "missing.txt");
    ASSERT_FALSE(missing.ok());
    // The kind on every system; the wording is the system's own.
    EXPECT_EQ(missing.errorCode(), codes::kNotFound) << missing.error();
#ifndef _WIN32
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
#endif
    // A folder gives the same text on every system, so this check stands outside the platform
    // guard, unlike the wording for a missing file.
    const auto folder = readTextFile(dir.path());
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), "Is a directory (os error 21)");
}

TEST(WriteTextFile, CreatesReplacesAndLeavesNoTemporaryFiles) {
    TempDir dir;
    const std::string path = dir / "list.json";
    ASSERT_TRUE(writeTextFile(path, "").ok());
    EXPECT_EQ(readFile(path), "");
    // The long old content makes a leftover tail visible: if the six bytes of "short\n" were
    // written over the start without dropping the rest, the read would return 10000 bytes.
    writeFile(path, std::string(10000, 'x'));
    ASSERT_TRUE(writeTextFile(path, "short\n").ok());
    EXPECT_EQ(readFile(path), "short\n");
    ASSERT_TRUE(writeTextFile(path, "\xEF\xBB\xBF{}").ok());
    EXPECT_EQ(readFile(path), "\xEF\xBB\xBF{}");
    // Three writes went to the same path, so list.json must be the one entry. A temporary file
    // left by any of them would raise the count.
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++entries;
    EXPECT_EQ(entries, 1u);
}

#ifndef _WIN32
// POSIX links, pipes, modes and names that are bytes; windows_path_test.cpp
// has the Windows counterparts.
TEST(WriteTextFile, KeepsPermissionsAndWritesThroughLinks) {
    TempDir dir;
    const std::string path = dir / "backup.json";
    writeFile(path, "old");
    // The mode is set explicitly so that the umask has no say in it. A replacement file created
    // with default permissions would then show up as something other than 0640.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(writeTextFile(path, "new").ok());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits, which st_mode carries along with the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    const std::string link = dir / "link.json";
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    ASSERT_TRUE(writeTextFile(link, "via link").ok());
    EXPECT_EQ(readFile(path), "via link");
    // lstat describes the link itself, where stat would follow it to backup.json. If the write had
    // replaced the link with a regular file, S_ISLNK would be false and backup.json would still
    // hold "new".
    struct stat lst {};
    ASSERT_EQ(::lstat(link.c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
}
#endif

TEST(WriteTextFile, FailuresLeaveEverythingAsItWas) {
    TempDir dir;
    const auto noFolder = writeTextFile(dir / "missing/x.json", "x");
    ASSERT_FALSE(noFolder.ok());
    EXPECT_EQ(noFolder.errorCode(), codes::kNotFound) << noFolder.error();
#ifndef _WIN32
    EXPECT_EQ(noFolder.error(), "No such file or directory (os error 2)");
#endif
    // The write must not create the missing parent folder on its way to failing.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    const auto onFolder = writeTextFile(dir.path(), "x");
    ASSERT_FALSE(onFolder.ok());
    EXPECT_EQ(onFolder.error(), "Is a directory (os error 21)");

#ifndef _WIN32
    // Root passes the permission check whatever the mode says, so the write would succeed and the
    // case would prove nothing.
    if (::geteuid() != 0) {
        const std::string ro = dir / "ro.json";
        writeFile(ro, "keep");
        ::chmod(ro.c_str(), 0444);
        // The folder itself stays writable, so the system would allow a rename over ro.json. The
        // refusal therefore has to follow from the file's own mode.
        const auto denied = writeTextFile(ro, "x");
        ASSERT_FALSE(denied.ok());
        EXPECT_EQ(denied.error(), "Permission denied (os error 13)");
        EXPECT_EQ(readFile(ro), "keep");
    }
#endif
}

// Only the last extension is exchanged, so a.b.mp3 gives a.b.lrc. A leading dot does not start an
// extension, so .hidden gains .lrc instead of losing its name.
TEST(Lrc, PathRule) {
    struct Case {
        std::string audio;
        // Empty when the path has no final name to build on, as with "", "/" or a path ending in
        // "..".
        std::optional<std::string> lrc;
    };
    // The name is put beside the audio with the system's separator.
    const std::string sep(1, kPathSeparator);
    const Case cases[] = {
        {"/Music/Song.mp3", "/Music" + sep + "Song.lrc"},
        {"/Music/a.b.mp3", "/Music" + sep + "a.b.lrc"},
        {"/Music/My Song.FLAC", "/Music" + sep + "My Song.lrc"},
        {"/Music/noext", "/Music" + sep + "noext.lrc"},
        {"/Music/.hidden", "/Music" + sep + ".hidden.lrc"},
        {"/song.mp3", "/song.lrc"},
        {"song.mp3", "song.lrc"},
        {"", std::nullopt},
        {"/", std::nullopt},
        {"/Music/..", std::nullopt},
#ifdef _WIN32
        {"C:\\Music\\Song.mp3", "C:\\Music\\Song.lrc"},
        {"C:\\song.mp3", "C:\\song.lrc"},
        {"\\\\server\\share\\Song.flac", "\\\\server\\share\\Song.lrc"},
        {"C:\\", std::nullopt},
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(lrcPathFor(c.audio), c.lrc) << c.audio;
}

// Lyrics are read more leniently than by readTextFile: bad.lrc is not UTF-8, yet it is decoded
// instead of refused. A path without a file name and a lyrics file that is absent give different
// error texts.
TEST(Lrc, ReadsTheFileBesideTheAudio) {
    TempDir dir;
    writeFile(dir / "a.b.lrc", "\xEF\xBB\xBF[00:00.50]line");
    writeFile(dir / "bad.lrc", "\xE9t\xE9");
    struct Case {
        std::string audio;
        bool ok;
        // The decoded lyrics, or the error text when ok is false.
        std::string text;
    };
    const Case cases[] = {
        {dir / "a.b.mp3", true, "\xEF\xBB\xBF[00:00.50]line"},  // the audio file need not exist
        {dir / "other.mp3", false, "LRC file not found"},
        {dir / "bad.wav", true, "\xC3\xA9t\xC3\xA9"},  // legacy text is decoded: "été"
        {"", false, "Invalid file path"},
        {dir / "x/..", false, "Invalid file path"},
    };
    for (const auto& c : cases) {
        const auto result = readLrcFile(c.audio);
        ASSERT_EQ(result.ok(), c.ok) << c.audio;
        EXPECT_EQ(c.ok ? result.value() : result.error(), c.text) << c.audio;
    }
}

TEST(DecodeText, ReadsUtf8Utf16AndTheLegacyCodePageOfTheText) {
    // Lyrics as other programs save them; each expected text is UTF-8.
    const std::string hebrew =
        "[00:01.00]\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D, "
        "\xD7\x96\xD7\x94 \xD7\xA9\xD7\x99\xD7\xA8\n";  // "שלום עולם, זה שיר"
    // One byte per letter here against two in UTF-8: F9 stands for the letter that is D7 A9 above.
    const std::string hebrew1255 = "[00:01.00]\xF9\xEC\xE5\xED \xF2\xE5\xEC\xED, \xE6\xE4 \xF9\xE9\xF8\n";
    // The literal is broken after some escapes because a hex escape takes in every hex digit that
    // follows. Without the break, \x87 followed by "a va" would be read as \x87a.
    const std::string french =
        "[00:01.00]\xC3\x87"
        "a va, mon caf\xC3\xA9 est tr\xC3\xA8s chaud, "
        "\xE2\x80\x9C"
        "d\xC3\xA9j\xC3\xA0 vu\xE2\x80\x9D\n";
    const std::string french1252 =
        "[00:01.00]\xC7"
        "a va, mon caf\xE9 est tr\xE8s chaud, \x93"
        "d\xE9j\xE0 vu\x94\n";
    // The UTF-16 inputs hold zero bytes, so they are built with an explicit length; a plain
    // literal would end at the first zero. In the little-endian case the 10 bytes are the mark
    // plus four units, and E9 05 is U+05E9, or D7 A9 in UTF-8. The UTF-16 mark is absent from the
    // output, while a UTF-8 mark is kept.
    const struct {
        const char* what;
        std::string bytes, text;
    } cases[] = {
        {"UTF-8 as it is", hebrew, hebrew},
        {"UTF-8 keeps its byte-order mark", "\xEF\xBB\xBF" + french, "\xEF\xBB\xBF" + french},
        {"windows-1255", hebrew1255, hebrew},
        {"windows-1252, typographic quotes too", french1252, french},
        {"UTF-16LE with its mark",
         std::string("\xFF\xFE[\0"
                     "0\0]\0\xE9\x05",
                     10),
         "[0]\xD7\xA9"},
        {"UTF-16BE with its mark",
         std::string("\xFE\xFF\0[\0"
                     "0\0]\x05\xE9",
                     10),
         "[0]\xD7\xA9"},
        {"a lone surrogate becomes U+FFFD", std::string("\xFF\xFE\x00\xD8", 4), "\xEF\xBF\xBD"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeText(c.bytes), c.text) << c.what;
}

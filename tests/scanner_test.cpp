// The folder scan: which folders and files it keeps, how it names and sorts
// them, its errors, and that the parallel length pool changes nothing.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "bridge/records.h"
#include "commands/audio_files.h"
#include "commands/format.h"
#include "commands/metadata.h"
#include "commands/path_text.h"
#include "commands/platform.h"
#include "commands/scanner.h"
#include "commands/text.h"
#include "support.h"

using namespace tunova::commands;
using tunova::test::makeDirs;
using tunova::test::TempDir;
using tunova::test::writeFile;

namespace {

ScannedFolder scanOk(const std::string& path, ScanOptions options = {}) {
    auto result = scanDirectory(path, options);
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? std::move(result).value() : ScannedFolder{};
}

std::vector<std::string> trackNames(const ScannedFolder& f) {
    std::vector<std::string> names;
    for (const auto& t : f.tracks) names.push_back(t.name);
    return names;
}

std::vector<std::string> folderNames(const ScannedFolder& f) {
    std::vector<std::string> names;
    for (const auto& s : f.subfolders) names.push_back(s.name);
    return names;
}

}  // namespace

TEST(ScanRules, SkippedDirectoryNames) {
    struct Case {
        std::string name;
        bool skipped;
    };
    const Case cases[] = {
        {"Node_Modules", true},
        {".git", true},
        {"TEMP", true},
        {"Program Files (x86)", true},
        {"PAC\xE2\x84\xAA"
         "AGES",
         true},  // Kelvin sign lower-cases to k
        {"$RECYCLE.BIN", true},
        {"System Volume Information", true},
        {"cmake-build-release", true},
        {"__pycache__", true},
        {".hidden album", true},
        {"Bin", true},
        {"iOS", true},
        {"Programs", false},
        {"Releases", false},
        {"build 2", false},
        {"My Music", false},
        {"env2", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isSkippedDirectoryName(c.name), c.skipped) << c.name;
}

TEST(ScanRules, AudioExtensionsAndNames) {
    struct Case {
        std::string file;
        bool audio;
        std::string name;
    };
    const Case cases[] = {
        {"Song.MP3", true, "Song"},   {"01_intro-live.mp3", true, "01 intro live"},
        {"a.b.mp3", true, "a.b"},     {"x - y.flac", true, "x   y"},
        {"track.Ogg", true, "track"}, {"t.m4a", true, "t"},
        {"t.aac", true, "t"},         {"t.wav", true, "t"},
        {"Live.OGA", true, "Live"},   {"song.mp4", false, ""},
        {".mp3", false, ""},          {"song.opus", false, ""},
        {"song.aiff", false, ""},     {"mp3", false, ""},
        {"song.mp3.txt", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isAudioFileName(c.file), c.audio) << c.file;
        if (c.audio) {
            EXPECT_EQ(trackNameFromFileName(c.file), c.name) << c.file;
        }
    }
}

// Every extension the player takes names a format its readers know, and the
// Ogg ones an Ogg format, so a file the scan lists is never read blind.
TEST(ScanRules, AudioExtensionsNameKnownFormats) {
    const AudioFormat ogg[] = {AudioFormat::OggVorbis, AudioFormat::OggOpus, AudioFormat::OggSpeex,
                               AudioFormat::OggFlac};
    for (const std::string_view extension : kAudioExtensions) {
        const AudioFormat format = formatFromExtension("/m/a." + std::string(extension));
        EXPECT_NE(format, AudioFormat::Unknown) << extension;
        EXPECT_EQ(isOggExtension(extension), std::find(std::begin(ogg), std::end(ogg), format) != std::end(ogg))
            << extension;
    }
    for (const std::string_view extension : kOggExtensions) EXPECT_TRUE(isAudioExtension(extension)) << extension;
}

#ifndef _WIN32
// POSIX links, pipes, modes and names that are bytes; windows_path_test.cpp
// has the Windows counterparts.
TEST(Scan, KeepsAudioSkipsFoldersAndLinks) {
    TempDir dir;
    const std::string root = dir / "Music";
    makeDirs(root + "/Node_Modules");
    writeFile(root + "/Node_Modules/hidden.mp3", "x");
    makeDirs(root + "/.git");
    writeFile(root + "/.git/a.mp3", "x");
    makeDirs(root +
             "/PAC\xE2\x84\xAA"
             "AGES");
    writeFile(root +
                  "/PAC\xE2\x84\xAA"
                  "AGES/k.mp3",
              "x");
    makeDirs(root + "/Programs");
    writeFile(root + "/Programs/kept.mp3", "x");
    makeDirs(root + "/Only Deeper/Inner");
    writeFile(root + "/Only Deeper/Inner/deep.flac", "x");
    makeDirs(root + "/Empty Shell/Empty A");
    makeDirs(root + "/Empty Shell/Empty B");
    writeFile(root + "/notes.txt", "x");
    writeFile(root + "/song.mp4", "x");
    writeFile(root + "/.mp3", "x");
    writeFile(root + "/corrupt.mp3", std::string(5000, '\x55'));
    makeDirs(dir / "Elsewhere");
    writeFile(dir / "Elsewhere/linked.mp3", "x");
    ASSERT_EQ(::symlink((dir / "Elsewhere/linked.mp3").c_str(), (root + "/link.mp3").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "Elsewhere").c_str(), (root + "/Linked Folder").c_str()), 0);
    ASSERT_EQ(::symlink("..", (root + "/loop").c_str()), 0);

    const ScannedFolder tree = scanOk(root);
    EXPECT_EQ(tree.name, "Music");
    EXPECT_EQ(tree.path, root);
    EXPECT_EQ(folderNames(tree), (std::vector<std::string>{"Only Deeper", "Programs"}));
    EXPECT_EQ(trackNames(tree), (std::vector<std::string>{"corrupt"}));
    // A damaged file stays listed, with its size and no length.
    ASSERT_EQ(tree.tracks.size(), 1u);
    EXPECT_EQ(tree.tracks[0].size, 5000u);
    EXPECT_EQ(tree.tracks[0].duration, 0.0);
    EXPECT_EQ(tree.tracks[0].path, root + "/corrupt.mp3");

    const ScannedFolder& deeper = tree.subfolders[0];
    EXPECT_TRUE(deeper.tracks.empty());
    ASSERT_EQ(folderNames(deeper), (std::vector<std::string>{"Inner"}));
    EXPECT_EQ(deeper.subfolders[0].path, root + "/Only Deeper/Inner");
    EXPECT_EQ(trackNames(deeper.subfolders[0]), (std::vector<std::string>{"deep"}));
}
#endif

TEST(Scan, SortsByLowerCasedBytesAndKeepsTiesInListingOrder) {
    TempDir dir;
    // Names that are equal after lower-casing ("A" and "a" via A.mp3 / a.wav)
    // keep the listing's order, which we read back from the system.
    for (const char* f : {"b.mp3", "A.mp3", "a.wav", "track10.mp3", "track2.mp3", "\xC3\x89t\xC3\xA9.mp3", "Zulu.mp3",
                          "_under.mp3", "\xD7\xA9\xD7\x99\xD7\xA8.mp3"})
        writeFile(dir / f, "x");
    // The folders' names are all ASCII, which is sorted without keys.
    for (const char* d : {"beta", "Zeta", "Alpha", "alpha2"}) {
        makeDirs(dir / d);
        writeFile(dir / (std::string(d) + "/x.mp3"), "x");
    }
    const ScannedFolder tree = scanOk(dir.path());
    std::vector<std::string> names = trackNames(tree);
    // "_under" becomes " under" and a space sorts before letters; "A" and "a"
    // are equal after lower-casing (their order is checked in the next test);
    // no natural-number order; non-ASCII bytes sort after ASCII ones, Hebrew
    // (no case) after the lower-cased "été".
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names[0], " under");
    EXPECT_TRUE(names[1] + names[2] == "Aa" || names[1] + names[2] == "aA") << names[1] << names[2];
    EXPECT_EQ(
        std::vector<std::string>(names.begin() + 3, names.end()),
        (std::vector<std::string>{"b", "track10", "track2", "Zulu", "\xC3\x89t\xC3\xA9", "\xD7\xA9\xD7\x99\xD7\xA8"}));
    EXPECT_EQ(folderNames(tree), (std::vector<std::string>{"Alpha", "alpha2", "beta", "Zeta"}));
}

#ifndef _WIN32
// POSIX links, pipes, modes and names that are bytes; windows_path_test.cpp
// has the Windows counterparts.
TEST(Scan, TiesKeepListingOrderForEqualNames) {
    TempDir dir;
    // Same display name from different files: "x y" from x_y.mp3, x-y.mp3, "x y.mp3".
    for (const char* f : {"x_y.mp3", "x-y.wav", "x y.flac"}) writeFile(dir / f, "x");
    std::vector<std::string> listing;
    {
        // The listing order as the system gives it.
        auto result = scanDirectory(dir.path(), ScanOptions{1, {}, {}});
        ASSERT_TRUE(result.ok());
        for (const auto& t : result.value().tracks) listing.push_back(t.path);
    }
    std::vector<std::string> rawOrder;
    if (DIR* d = ::opendir(dir.path().c_str())) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') rawOrder.push_back(dir / e->d_name);
        ::closedir(d);
    }
    EXPECT_EQ(listing, rawOrder);
}
#endif

#ifndef _WIN32
// POSIX links, pipes, modes and names that are bytes; windows_path_test.cpp
// has the Windows counterparts.
TEST(Scan, NamedPipeWithAnAudioNameDoesNotHoldTheScanUp) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0644), 0);
    for (unsigned threads : {1u, 2u}) {
        const ScannedFolder tree = scanOk(dir.path(), ScanOptions{threads, {}, {}});
        ASSERT_EQ(tree.tracks.size(), 1u);
        EXPECT_EQ(tree.tracks[0].duration, 0.0);
    }
    // Reading its tags fails at once instead of waiting for a writer.
    const auto metadata = readMetadata(dir / "pipe.mp3");
    ASSERT_FALSE(metadata.ok());
    EXPECT_EQ(metadata.error(), "Not a regular file");
}
#endif

// Names are for display and get U+FFFD; paths keep the raw bytes in their
// escaped text form, so that they lead back to the file.
#ifndef _WIN32
// POSIX links, pipes, modes and names that are bytes; windows_path_test.cpp
// has the Windows counterparts.
TEST(Scan, NamesThatAreNotUtf8GetReplacementCharactersAndPathsLeadBack) {
    TempDir dir;
    makeDirs(dir / "Caf\xE9");
    writeFile(dir / "Caf\xE9/\xFFsong.mp3", "x");
    const ScannedFolder tree = scanOk(dir.path());
    ASSERT_EQ(tree.subfolders.size(), 1u);
    EXPECT_EQ(tree.subfolders[0].name, "Caf\xEF\xBF\xBD");
    ASSERT_EQ(tree.subfolders[0].tracks.size(), 1u);
    EXPECT_EQ(tree.subfolders[0].tracks[0].name, "\xEF\xBF\xBDsong");
    // 0xE9 and 0xFF stand as U+EFE9 and U+EFFF.
    EXPECT_EQ(tree.subfolders[0].path, dir / "Caf\xEE\xBF\xA9");
    EXPECT_EQ(tree.subfolders[0].tracks[0].path, dir / "Caf\xEE\xBF\xA9/\xEE\xBF\xBFsong.mp3");
    EXPECT_EQ(pathFromText(tree.subfolders[0].tracks[0].path), dir / "Caf\xE9/\xFFsong.mp3");
}
#endif

TEST(Scan, RootIsKeptEvenWhenEmpty) {
    TempDir dir;
    writeFile(dir / "readme.txt", "x");
    const ScannedFolder tree = scanOk(dir.path());
    EXPECT_TRUE(tree.tracks.empty());
    EXPECT_TRUE(tree.subfolders.empty());
}

TEST(Scan, RootPathIsKeptExactlyAsGiven) {
    TempDir dir;
    makeDirs(dir / "Music");
    writeFile(dir / "Music/a.mp3", "x");
    const std::string given = dir / "Music/";
    const ScannedFolder tree = scanOk(given);
    EXPECT_EQ(tree.path, given);
    EXPECT_EQ(tree.name, "Music");
    ASSERT_EQ(tree.tracks.size(), 1u);
    EXPECT_EQ(tree.tracks[0].path, given + "a.mp3");
}

TEST(Scan, Errors) {
    TempDir dir;
    writeFile(dir / "file.mp3", "x");
    makeDirs(dir / "sub");
    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {dir / "missing", "Directory does not exist"},  {"", "Directory does not exist"},
        {dir / "file.mp3", "Failed to scan directory"}, {"/", "Failed to scan directory"},
        {dir / "sub/..", "Failed to scan directory"},
    };
    for (const auto& c : cases) {
        const auto result = scanDirectory(c.path);
        ASSERT_FALSE(result.ok()) << c.path;
        EXPECT_EQ(result.error(), c.error) << c.path;
    }
}

#ifndef _WIN32
// POSIX links, pipes, modes and names that are bytes; windows_path_test.cpp
// has the Windows counterparts.
TEST(Scan, UnreadableSubfolderIsLeftOut) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    TempDir dir;
    makeDirs(dir / "locked");
    writeFile(dir / "locked/a.mp3", "x");
    writeFile(dir / "b.mp3", "x");
    ::chmod((dir / "locked").c_str(), 0);
    const ScannedFolder tree = scanOk(dir.path());
    ::chmod((dir / "locked").c_str(), 0755);
    EXPECT_TRUE(tree.subfolders.empty());
    EXPECT_EQ(trackNames(tree), (std::vector<std::string>{"b"}));
}
#endif

TEST(Scan, ParallelLengthsGiveTheSameTreeAsSequential) {
    TempDir dir;
    // Real audio of several formats spread over folders, plus damaged files.
    const char* fixtures[] = {"cbr.mp3",  "tone.flac", "vorbis.ogg",    "aac.m4a",
                              "adts.aac", "tone.wav",  "flac-named.mp3"};
    for (int folder = 0; folder < 4; ++folder) {
        const std::string sub = dir / ("Album " + std::to_string(folder));
        makeDirs(sub);
        for (const char* f : fixtures) tunova::test::copyFixtureTo(f, sub + "/" + std::to_string(folder) + "_" + f);
        writeFile(sub + "/broken.mp3", std::string(3000, '\x01'));
    }
    const auto sequential = tunova::bridge::toJson(scanOk(dir.path(), ScanOptions{1, {}, {}})).dump();
    for (unsigned threads : {2u, 4u, 0u})
        EXPECT_EQ(tunova::bridge::toJson(scanOk(dir.path(), ScanOptions{threads, {}, {}})).dump(), sequential)
            << threads << " threads";
    // And the lengths are real ones, not zeros.
    const ScannedFolder tree = scanOk(dir.path());
    for (const auto& t : tree.subfolders[0].tracks)
        if (t.name != "broken") {
            EXPECT_GT(t.duration, 1.0) << t.name;
        }
}

TEST(Scan, ReportsProgressEndingWithTheTotals) {
    TempDir dir;
    for (int i = 0; i < 5; ++i) {
        makeDirs(dir / ("d" + std::to_string(i)));
        writeFile(dir / ("d" + std::to_string(i) + "/t.mp3"), "x");
        writeFile(dir / ("d" + std::to_string(i) + "/cover.jpg"), "x");
    }
    std::vector<ScanCounts> reports;
    ScanOptions options;
    options.progress = [&](const ScanCounts& c) { reports.push_back(c); };
    scanOk(dir.path(), options);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().filesSeen, 10u);
    EXPECT_EQ(reports.back().tracksFound, 5u);
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].filesSeen, reports[i - 1].filesSeen);
        EXPECT_GE(reports[i].tracksFound, reports[i - 1].tracksFound);
    }
}

TEST(Scan, LastKnownTreeOfAMissingFolderIsTheTreeItsLastScanGave) {
    TempDir dir;
    const std::string root = dir / "Music";
    makeDirs(root + "/b Album/CD 2");
    makeDirs(root + "/a Album");
    tunova::test::copyFixtureTo("cbr.mp3", root + "/b Album/CD 2/Zed.mp3");
    tunova::test::copyFixtureTo("tone.flac", root + "/b Album/alpha.flac");
    tunova::test::copyFixtureTo("cbr.mp3", root + "/a Album/Beta_song.mp3");
    tunova::test::copyFixtureTo("vorbis.ogg", root + "/top.ogg");
    LibraryCache cache(dir / "cache.sqlite3");
    ASSERT_TRUE(cache.usable());
    ScanOptions options;
    options.cache = &cache;
    const ScannedFolder scanned = scanOk(root, options);
    // The track's path as the scan made it, joined with the system's separator.
    const std::string top = pathJoin(root, "top.ogg");
    const auto status = platform::fileStatus(top);
    ASSERT_TRUE(status.ok()) << top;
    const FileStamp stamp{status.value().size, status.value().modifiedNs, status.value().changedNs};
    cache.storeTags({{top, {stamp, CachedTags{"Top", "Someone", std::nullopt, std::nullopt, false, {}}}}});

    // The drive is unplugged.
    ASSERT_EQ(std::rename(root.c_str(), (dir / "elsewhere").c_str()), 0);
    std::map<std::string, CachedTags> tags;
    const auto known = lastKnownTree(root, cache, &tags);
    ASSERT_TRUE(known.has_value());
    EXPECT_EQ(tunova::bridge::toJson(*known).dump(), tunova::bridge::toJson(scanned).dump());
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags.at(top).title, "Top");

    // A folder the cache knows nothing under has no last known tree.
    EXPECT_FALSE(lastKnownTree(dir / "never scanned", cache).has_value());
}

// The command table: names, argument errors, result texts and record layout.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cmath>
#include <limits>

#include <unistd.h>

#include "bridge/dispatch.h"
#include "bridge/records.h"
#include "commands/result.h"
#include "commands/text.h"
#include "support.h"

using tunova::bridge::dispatch;
using tunova::bridge::Json;
using tunova::test::TempDir;

// Feeds command names and JSON argument texts to dispatch() and checks what comes back: ok, the
// text (a JSON result or the error's wording) and the code of the failure's kind. Many cases lay
// out files in a TempDir, run commands over them and compare the text exactly, so key order,
// escaping and number spelling are all fixed here. The Records cases leave dispatch out and call
// the serialisers, holding scanJsonText() to the same bytes as toJson().dump(). No case depends on
// what another left behind.
TEST(Dispatch, ArgumentErrorsNameTheKeyAndTheCommand) {
    struct Case {
        // Both fragments must occur in the error, in either order; the rest of the wording is free
        // to change.
        std::string command, args, mustContain1, mustContain2;
    };
    const Case cases[] = {
        {"read_text_file", "{}", "`filePath`", "`read_text_file`"},
        {"read_text_file", R"({"filePath":5})", "`filePath`", "`read_text_file`"},
        {"read_text_file", R"({"filePath":null})", "`filePath`", "`read_text_file`"},
        {"scan_directory_native", R"({"path":"/tmp"})", "`dirPath`", "`scan_directory_native`"},
        {"write_text_file", R"({"filePath":"/tmp/x"})", "`content`", "`write_text_file`"},
        {"write_text_file", R"({"filePath":"/tmp/x","content":["a"]})", "`content`", "`write_text_file`"},
        {"open_external_url", R"({"url":true})", "`url`", "`open_external_url`"},
        {"write_mp3_tags", R"({"filePath":"/x"})", "`tags`", "`write_mp3_tags`"},
        {"write_mp3_tags", R"({"filePath":"/x","tags":"title"})", "`tags`", "`write_mp3_tags`"},
        {"write_mp3_tags", R"({"filePath":"/x","tags":{"title":5}})", "`tags`", "`title`"},
        {"write_mp3_tags", R"({"filePath":"/x","tags":{"coverImageMime":{}}})", "`tags`", "`coverImageMime`"},
        {"write_mp3_tags", R"({"filePath":"/x","tags":{"title":"a","title":"b"}})", "`tags`",
         "duplicate field `title`"},
        {"write_mp3_tags", R"({"filePath":"/x","tags":{"album":null,"album":"b"}})", "`tags`",
         "duplicate field `album`"},
        {"parse_metadata_native", "not json", "`parse_metadata_native`", "parse error"},
        {"parse_metadata_native", "[]", "`parse_metadata_native`", "object"},
        {"parse_metadata_batch", "{}", "`filePaths`", "`parse_metadata_batch`"},
        {"parse_metadata_batch", R"({"filePaths":"/a.mp3"})", "`filePaths`", "array"},
        {"parse_metadata_batch", R"({"filePaths":["/a.mp3",3]})", "`filePaths`", "number"},
        {"parse_metadata_batch", R"({"filePaths":["/a\u0000.mp3"]})", "`filePaths`", "NUL"},
        {"parse_metadata_batch", R"({"filePaths":[],"withLengths":"yes"})", "`withLengths`", "boolean"},
        {"audio_files_exist", "{}", "`filePaths`", "`audio_files_exist`"},
        {"audio_files_exist", R"({"filePaths":[null]})", "`filePaths`", "null"},
    };
    // The paths in the table need not exist: each row has to fail on its arguments, with a message
    // about them and not about a file.
    for (const auto& c : cases) {
        const auto outcome = dispatch(c.command, c.args);
        EXPECT_FALSE(outcome.ok) << c.args;
        EXPECT_NE(outcome.text.find(c.mustContain1), std::string::npos) << outcome.text;
        EXPECT_NE(outcome.text.find(c.mustContain2), std::string::npos) << outcome.text;
    }
}

// An unknown key is skipped whatever its type: `rating` holds a number, which would be an error
// for `title`, and the write still succeeds.
TEST(Dispatch, TagsAcceptUnknownKeysAndNulls) {
    TempDir dir;
    const std::string path = dir / "a.mp3";
    tunova::test::writeFile(path, tunova::test::mpegAudioOnly());
    const Json args = {{"filePath", path},
                       {"tags", {{"title", "T"}, {"artist", nullptr}, {"rating", 5}, {"extra", {1, 2}}}}};
    const auto outcome = dispatch("write_mp3_tags", args.dump());
    ASSERT_TRUE(outcome.ok) << outcome.text;
    EXPECT_EQ(outcome.text, "true");
    // Reading the file back shows the title arrived, the null artist stayed unset and neither
    // unknown key turned up in the record.
    const auto read = dispatch("parse_metadata_native", Json{{"filePath", path}}.dump());
    ASSERT_TRUE(read.ok);
    // All five keys are present even when the file has no value for them; the page gets null, not
    // a missing key.
    EXPECT_EQ(read.text, R"({"title":"T","artist":null,"album":null,"coverUrl":null,"lyrics":null})");
}

TEST(Dispatch, BadTagValueRejectsBeforeTheFileIsTouched) {
    TempDir dir;
    const std::string path = dir / "a.mp3";
    const std::string original = tunova::test::mpegAudioOnly();
    tunova::test::writeFile(path, original);
    // The valid `title` stands beside the bad `album` on purpose: a writer that applied tags one
    // by one while checking them would already have changed the file.
    const auto outcome =
        dispatch("write_mp3_tags", Json{{"filePath", path}, {"tags", {{"title", "ok"}, {"album", 3}}}}.dump());
    EXPECT_FALSE(outcome.ok);
    // Compares the whole content, so even a tag header added without any text would show.
    EXPECT_EQ(tunova::test::readFile(path), original);
}

TEST(Dispatch, UnknownCommandIsRejected) {
    const auto outcome = dispatch("delete_everything", "{}");
    EXPECT_FALSE(outcome.ok);
    // The message has to repeat the unknown name, so that a misspelt command can be recognised
    // from the error alone.
    EXPECT_NE(outcome.text.find("delete_everything"), std::string::npos);
}

TEST(Dispatch, ResultTextsOfEachCommand) {
    TempDir dir;
    const std::string file = dir / "notes.txt";
    // The content mixes a two-byte UTF-8 letter, a quote and a line break, so the read below shows
    // which of them the JSON answer escapes.
    auto written = dispatch("write_text_file", Json{{"filePath", file}, {"content", "h\xC3\xA9\"llo\n"}}.dump());
    ASSERT_TRUE(written.ok) << written.text;
    // A command with nothing to return still answers valid JSON, the literal null, not an empty
    // text.
    EXPECT_EQ(written.text, "null");
    auto read = dispatch("read_text_file", Json{{"filePath", file}}.dump());
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.text, "\"h\xC3\xA9\\\"llo\\n\"");
    // The argument is the track's path, not the lyrics file's; the error speaks of the LRC file
    // although song.mp3 does not exist either.
    auto missing = dispatch("read_lrc_file", Json{{"filePath", dir / "song.mp3"}}.dump());
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.text, "LRC file not found");
    auto noFile = dispatch("parse_metadata_native", Json{{"filePath", dir / "none.mp3"}}.dump());
    EXPECT_EQ(noFile.text, "File not found");
    // A file: address is refused, so the test runs without starting a browser.
    auto refused = dispatch("open_external_url", Json{{"url", "file:///etc/passwd"}}.dump());
    EXPECT_FALSE(refused.ok);
}

// Beside its English text, a failure carries the stable code of its kind,
// which the page says in the interface's language; a failure of no named
// kind (an argument error, a refused address) carries none.
TEST(Dispatch, FailuresCarryTheCodeOfTheirKind) {
    TempDir dir;
    tunova::test::writeFile(dir / "notes.txt", "plain text");
    // The byte E9 is a Latin-1 letter but in UTF-8 only opens a three-byte sequence, so with
    // nothing after it the text is invalid.
    tunova::test::writeFile(dir / "latin1.txt", "caf\xE9");
    struct Case {
        const char* command;
        Json args;
        const char* code;
    };
    // The missing folder in the write_text_file row shows that writing does not create parent
    // folders: it fails as not-found. The last two rows fail without a named kind and must carry
    // an empty code.
    const Case cases[] = {
        {"read_lrc_file", {{"filePath", dir / "song.mp3"}}, "not-found"},
        {"parse_metadata_native", {{"filePath", dir / "none.mp3"}}, "not-found"},
        {"read_text_file", {{"filePath", dir / "none.txt"}}, "not-found"},
        {"write_text_file", {{"filePath", dir / "no/folder.json"}, {"content", "x"}}, "not-found"},
        {"scan_directory_native", {{"dirPath", dir / "gone"}}, "not-found"},
        {"read_text_file", {{"filePath", dir.path()}}, "is-directory"},
        {"read_text_file", {{"filePath", dir / "latin1.txt"}}, "invalid-text"},
#ifndef _WIN32
        {"read_text_file", {{"filePath", "/dev/zero"}}, "not-regular-file"},
#endif
        {"write_mp3_tags", {{"filePath", dir / "notes.txt"}, {"tags", {{"title", "x"}}}}, "not-audio-file"},
        {"read_text_file", {{"filePath", 5}}, ""},
        {"open_external_url", {{"url", "file:///etc/passwd"}}, ""},
    };
    for (const Case& c : cases) {
        const auto outcome = dispatch(c.command, c.args.dump());
        EXPECT_FALSE(outcome.ok) << c.command << " " << c.args.dump();
        EXPECT_EQ(outcome.code, c.code) << c.command << " " << c.args.dump() << ": " << outcome.text;
    }
#ifndef _WIN32
    // Root may write to a file whatever its mode bits say, so under root the write would succeed
    // and the check would fail for no fault of the code.
    if (::geteuid() != 0) {
        const std::string ro = dir / "ro.json";
        tunova::test::writeFile(ro, "keep");
        ::chmod(ro.c_str(), 0444);
        const auto denied = dispatch("write_text_file", Json{{"filePath", ro}, {"content", "x"}}.dump());
        // The wording is compared in full here, so it must stay the same whatever language the
        // system speaks; 13 is the number of EACCES.
        EXPECT_EQ(denied.text, "Permission denied (os error 13)");
        EXPECT_EQ(denied.code, "permission-denied");
    }
#endif
}

// The system's failures by number: the kinds the page names, whatever the
// system's language makes of the text.
TEST(Dispatch, SystemErrorsByKind) {
    // Several numbers may share a code, as EACCES and EPERM do. EINTR stands for the errors
    // without a named kind: its code is empty, but it still gets a text.
    const std::pair<int, const char*> cases[] = {
        {ENOENT, "not-found"},
        {EACCES, "permission-denied"},
        {EPERM, "permission-denied"},
        {ENOSPC, "no-space"},
        {EROFS, "read-only"},
        {EISDIR, "is-directory"},
        {EFBIG, "too-large"},
        {ENAMETOOLONG, "name-too-long"},
        {EBUSY, "in-use"},
        {EIO, "device-error"},
        {EINTR, ""},
#ifdef EDQUOT  // not on Windows
        {EDQUOT, "no-space"},
#endif
    };
    for (const auto& [number, code] : cases) {
        const auto error = tunova::commands::osError(number);
        EXPECT_EQ(error.code, code) << number;
        // Only the number's part of the text is checked, for instance "(os error 2)" for ENOENT on
        // Linux, because the words before it may differ between systems.
        EXPECT_NE(error.text.find("(os error " + std::to_string(number) + ")"), std::string::npos) << error.text;
    }
}

TEST(Dispatch, ScanRecordsHaveTheirKeysInOrder) {
    TempDir dir;
    tunova::test::makeDirs(dir / "Sub");
    // The nine bytes of "not audio" are the `size` of 9 expected below, and the underscore in the
    // file name becomes the space in "x y".
    tunova::test::writeFile(dir / "Sub/x_y.mp3", "not audio");
    const auto outcome = dispatch("scan_directory_native", Json{{"dirPath", dir.path()}}.dump());
    ASSERT_TRUE(outcome.ok) << outcome.text;
    const std::string sub = dir / "Sub";
    // Built with the scanner's own join helper so that the separator is the platform's; a fixed
    // slash would not match on Windows.
    const std::string track = tunova::commands::pathJoin(sub, "x_y.mp3");
    // Paths as JSON strings (a Windows path's back-slashes are escaped).
    const auto quoted = [](const std::string& text) { return Json(text).dump(); };
    // A literal text is compared, not parsed JSON, because parsing would hide a changed key order
    // or a duration written as 0 instead of 0.0. The track's id is its path, and a folder's
    // `subfolders` come before its `tracks`.
    const std::string expected =
        R"({"name":)" + quoted(*tunova::commands::pathFileName(dir.path())) + R"(,"path":)" + quoted(dir.path()) +
        R"(,"subfolders":[{"name":"Sub","path":)" + quoted(sub) + R"(,"subfolders":[],"tracks":[{"id":)" +
        quoted(track) +
        R"(,"name":"x y","artist":"Unknown Artist","album":"Unknown Album","duration":0.0,"size":9,"coverUrl":null,"lyrics":null,"path":)" +
        quoted(track) + R"(,"metadataLoaded":false}]}],"tracks":[]})";
    EXPECT_EQ(outcome.text, expected);
}

TEST(Records, NonFiniteDurationIsNullAndSizesAreWhole) {
    // The size is 2 to the power of 40, too large for 32 bits, so a narrowing conversion on the
    // way to JSON would show.
    tunova::commands::ScannedTrack track{"/m/a.mp3", "a", std::numeric_limits<double>::quiet_NaN(),
                                         std::uint64_t{1} << 40};
    // JSON has no spelling for NaN or infinity, so such a duration has to become null for the
    // answer to stay parseable.
    EXPECT_EQ(tunova::bridge::toJson(track)["duration"], nullptr);
    // The comma after the digits is part of the search: it rules out a fraction or an exponent
    // behind the whole number.
    EXPECT_NE(tunova::bridge::toJson(track).dump().find("\"size\":1099511627776,"), std::string::npos);
    track.duration = std::numeric_limits<double>::infinity();
    EXPECT_EQ(tunova::bridge::toJson(track)["duration"], nullptr);
    track.duration = 12.5;
    EXPECT_EQ(tunova::bridge::toJson(track)["duration"], 12.5);
}

TEST(Records, MetadataKeysInOrderWithNulls) {
    tunova::commands::MetadataResult m;
    // Only two fields are set: the unset ones must become null, while the empty lyrics stay an
    // empty string, so "none" and "empty" remain distinct.
    m.artist = "B";
    m.lyrics = "";
    EXPECT_EQ(tunova::bridge::toJson(m).dump(),
              R"({"title":null,"artist":"B","album":null,"coverUrl":null,"lyrics":""})");
}

TEST(Dispatch, ScanReportsProgressThroughTheCallback) {
    TempDir dir;
    tunova::test::writeFile(dir / "a.mp3", "x");
    tunova::test::writeFile(dir / "b.txt", "x");
    // Not a track, but still counted as a file seen, which is what separates the two totals
    // checked below.
    tunova::bridge::ScanProgress last;
    int calls = 0;
    const auto outcome = dispatch("scan_directory_native", Json{{"dirPath", dir.path()}}.dump(),
                                  [&](const tunova::bridge::ScanProgress& p) {
                                      // Each report replaces the one before, so after the scan
                                      // `last` holds the final totals.
                                      last = p;
                                      ++calls;
                                  });
    ASSERT_TRUE(outcome.ok);
    // How often progress is reported is left open; only the last report has to be complete, with 2
    // files seen and 1 track found.
    EXPECT_GE(calls, 1);
    EXPECT_EQ(last.filesSeen, 2u);
    EXPECT_EQ(last.tracksFound, 1u);
}

TEST(Records, DirectScanTextMatchesTheJsonLibrary) {
    using tunova::commands::ScannedFolder;
    using tunova::commands::ScannedTrack;
    // Quotes in a folder's name and path check that folders are escaped as tracks are.
    ScannedFolder inner{"sub \"q\"", "/m/sub \"q\"", {}, {}};
    inner.tracks.push_back(ScannedTrack{"/m/sub/\x01\x1f\t\n\r\b\f\\.mp3", "ctl", 0.1 + 0.2, 0});
    inner.tracks.push_back(ScannedTrack{"/m/\xD7\xA9\xEF\xBF\xBD.mp3", "\xD7\xA9", 1e-7, 7});
    ScannedFolder root{"m", "/m", {inner, ScannedFolder{"e", "/m/e", {}, {}}}, {}};
    // Values where number formatting tends to differ: a whole number that keeps its ".0", a large
    // exponent, the sign of negative zero, and the two kinds that become null.
    const double durations[] = {0.0,
                                2.0,
                                13.032,
                                1e21,
                                123456789.125,
                                -0.0,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity()};
    // The size is the largest unsigned 64-bit value, which a signed conversion would turn into -1.
    for (double d : durations)
        root.tracks.push_back(ScannedTrack{"/m/t.mp3", "t", d, std::numeric_limits<std::uint64_t>::max()});
    // Each character that needs an escape, at every place in and after the
    // first eight-byte word of a long text, beside non-ASCII bytes.
    for (const char c : {'"', '\\', '\x1f', '\0', '\x7f'})
        for (std::size_t at = 0; at < 18; ++at) {
            // The leading letter takes two bytes, so the special character lands at byte 2 to 19
            // of the name and, behind "/m/", at byte 5 to 22 of the path. Both strings thus cross
            // eight-byte borders at different steps.
            std::string text = "\xD7\xA9" + std::string(at, 'a');
            // Appended as a single char so that the NUL is kept; appended as a C string it would
            // vanish and its row would test nothing.
            text += c;
            text += " tail of the name";
            root.tracks.push_back(ScannedTrack{"/m/" + text, text, 1, 1});
        }
    // The generic serialiser is the reference: a change to the record layout has to be made in
    // both writers, or this fails.
    EXPECT_EQ(tunova::bridge::scanJsonText(root), tunova::bridge::toJson(root).dump());
}

TEST(Records, LargeScanTextWrittenInTwoHalvesMatchesTheJsonLibrary) {
    using tunova::commands::ScannedFolder;
    using tunova::commands::ScannedTrack;
    // Megabytes of answer, which is written on two threads, with tracks at the
    // root and folders of very different sizes.
    ScannedFolder root{"m", "/m", {}, {ScannedTrack{"/m/top.mp3", "top", 1.5, 3}}};
    // An empty folder and one with a single track sit between the large ones, so a wrong comma or
    // bracket at a small or uneven share of the work would show.
    for (const int tracks : {2500, 10, 4000, 1, 0, 3000}) {
        // The count of folders added so far serves as the number, giving "folder 0" to "folder 5".
        const std::string path = "/m/folder " + std::to_string(root.subfolders.size());
        // Dropping the three characters of "/m/" leaves the folder's name.
        ScannedFolder folder{path.substr(3), path, {}, {}};
        for (int i = 0; i < tracks; ++i) {
            // Quotes in each name make the written text longer than the names themselves, so a
            // length reckoned without escapes would be wrong.
            const std::string name = "track \"" + std::to_string(i) + "\"";
            folder.tracks.push_back(ScannedTrack{path + "/" + name + ".mp3", name, i * 0.25, 1000u + i});
        }
        root.subfolders.push_back(std::move(folder));
    }
    // Comparing the whole text also checks the seam between the two halves: nothing lost, doubled
    // or out of order.
    EXPECT_EQ(tunova::bridge::scanJsonText(root), tunova::bridge::toJson(root).dump());
}

#ifndef _WIN32
// POSIX links, pipes, modes and names that are bytes; windows_path_test.cpp
// has the Windows counterparts.
TEST(Dispatch, AudioFilesExistAnswersEachPathInOrder) {
    TempDir dir;
    const std::string track = tunova::test::copyFixture("cbr.mp3", dir, "song.mp3");
    const std::string upper = tunova::test::copyFixture("cbr.mp3", dir, "LOUD.MP3");
    tunova::test::writeFile(dir / "notes.txt", "text");
    // A folder with an audio extension, which must not pass for a file.
    tunova::test::makeDirs(dir / "folder.mp3");
    ASSERT_EQ(::symlink(track.c_str(), (dir / "link.mp3").c_str()), 0);
    // The link itself exists but its target does not, so a check that does not follow links would
    // wrongly answer true.
    ASSERT_EQ(::symlink((dir / "gone.mp3").c_str(), (dir / "dangling.mp3").c_str()), 0);
    // The first track appears again at the end: a repeated path gets its own answer, so the
    // answers can be matched to the paths by position.
    const std::vector<std::string> paths = {
        track, dir / "gone.mp3", dir / "notes.txt", dir / "folder.mp3", dir / "link.mp3", dir / "dangling.mp3", upper,
        track};
    const auto outcome = dispatch("audio_files_exist", Json{{"filePaths", paths}}.dump());
    ASSERT_TRUE(outcome.ok) << outcome.text;
    // notes.txt exists but is no audio file, hence false; LOUD.MP3 is true because the extension's
    // case does not matter.
    EXPECT_EQ(Json::parse(outcome.text), Json({true, false, false, false, true, false, true, true}));
    EXPECT_EQ(dispatch("audio_files_exist", R"({"filePaths":[]})").text, "[]");
}
#endif

TEST(Dispatch, BatchTagRecordsCarryLengthsWhenAsked) {
    TempDir dir;
    const std::string plain = tunova::test::copyFixture("cbr.mp3", dir);
    // One good and one missing file in a single call: a failure belongs to its own record and
    // leaves the whole command successful.
    const Json args = {{"filePaths", {plain, dir / "gone.mp3"}}, {"withLengths", true}};
    const auto outcome = dispatch("parse_metadata_batch", args.dump());
    ASSERT_TRUE(outcome.ok) << outcome.text;
    const Json list = Json::parse(outcome.text);
    ASSERT_EQ(list.size(), 2u);
    // Has to stop the test here, since get<double>() throws on a value that is not a number.
    ASSERT_TRUE(list[0]["duration"].is_number()) << list[0].dump();
    EXPECT_NEAR(list[0]["duration"].get<double>(), 3.0, 0.1);
    // A file that could not be read has no length.
    EXPECT_FALSE(list[1].contains("duration"));
    EXPECT_EQ(list[1]["error"], "File not found");
}

// The sorting tags follow the other keys, each only where the file has it.
TEST(Dispatch, BatchTagRecordsCarryTheSortingTags) {
    TempDir dir;
    const std::string opus = tunova::test::copyFixture("details-opus.ogg", dir);
    const Json list = Json::parse(dispatch("parse_metadata_batch", Json{{"filePaths", {opus}}}.dump()).text);
    ASSERT_EQ(list.size(), 1u);
    std::vector<std::string> keys;
    for (const auto& item : list[0].items()) keys.push_back(item.key());
    // The order survives parsing only because Json keeps keys as they came; a sorting object type
    // would put `album` first. There is no `duration`, as withLengths was not passed.
    EXPECT_EQ(keys, (std::vector<std::string>{"filePath", "title", "artist", "album", "lyrics", "coverVersion", "error",
                                              "artists", "trackNumber", "trackTotal", "composer"}));
    // The separate artists come as a list beside the single `artist` value, and the track numbers
    // below as numbers, not strings.
    EXPECT_EQ(list[0]["artists"], Json({"Ada", "Ben", "Cy"}));
    EXPECT_EQ(list[0]["trackNumber"], 7);
    EXPECT_EQ(list[0]["trackTotal"], 9);
    EXPECT_EQ(list[0]["composer"], "Composer C");
}

TEST(Dispatch, BatchTagRecordsEchoPathsAndVersionTheCover) {
    TempDir dir;
    const std::string path = tunova::test::copyFixture("tagged.flac", dir);
    const std::string plain = tunova::test::copyFixture("cbr.mp3", dir);
    const Json args = {{"filePaths", {path, plain, dir / "gone.mp3"}}};
    const auto outcome = dispatch("parse_metadata_batch", args.dump());
    ASSERT_TRUE(outcome.ok) << outcome.text;
    const Json list = Json::parse(outcome.text);
    ASSERT_EQ(list.size(), 3u);
    std::vector<std::string> keys;
    for (const auto& item : list[0].items()) keys.push_back(item.key());
    // This file has no sorting tags, and their keys are left out entirely, unlike the seven fixed
    // ones, which stay and hold null.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"filePath", "title", "artist", "album", "lyrics", "coverVersion", "error"}));
    EXPECT_EQ(list[0]["filePath"], path);
    EXPECT_EQ(list[0]["title"], "Flac Title");
    // Guards the conversion to std::string further down, which throws if the version is null.
    ASSERT_TRUE(list[0]["coverVersion"].is_string());
    // A file without tags is no error: every key but the path is null, `error` included.
    EXPECT_EQ(list[1].dump(), Json({{"filePath", plain},
                                    {"title", nullptr},
                                    {"artist", nullptr},
                                    {"album", nullptr},
                                    {"lyrics", nullptr},
                                    {"coverVersion", nullptr},
                                    {"error", nullptr}})
                                  .dump());
    EXPECT_EQ(list[2]["error"], "File not found");
    EXPECT_TRUE(list[2]["coverVersion"].is_null());

    // The cover's version changes with the file, so the page's address for
    // the new picture differs from the old one.
    const std::string before = list[0]["coverVersion"];
    // M4A content goes in under the .flac name, so the new title below also shows that the file is
    // read by its content and not by its extension.
    tunova::test::writeFile(path, tunova::test::readFile(tunova::test::fixturePath("tagged.m4a")));
    const Json again = Json::parse(dispatch("parse_metadata_batch", Json{{"filePaths", {path}}}.dump()).text);
    EXPECT_EQ(again[0]["title"], "M4A Title");
    EXPECT_NE(again[0]["coverVersion"], before);
}

// Loudness: the gains the tags state in each container, the measurement of
// tracks without them against ffmpeg's ebur128 filter (and a signal of known
// loudness), and the figure kept with the library cache.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "bridge/dispatch.h"
#include "commands/grants.h"
#include "commands/library_cache.h"
#include "commands/loudness_measure.h"
#include "commands/loudness_tags.h"
#include "commands/track_loudness.h"
#include "support.h"

namespace {

using namespace tunova::commands;
using tunova::test::TempDir;

// The fixtures of tests/loudness_fixtures.py, made once for the whole suite.
class Loudness : public ::testing::Test {
protected:
    // Runs once before the suite's first test. The script gets the directory as its only argument
    // and must leave the audio files and loudness.tsv there. A failed ASSERT returns from here at
    // once, so the table is not read after a failed script.
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        const std::string command = std::string("'") + TUNOVA_LOUDNESS_FIXTURE_SCRIPT + "' '" + dir_->path() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // Each row is a file name and its LUFS figure, parted by whitespace. Reading stops at the
        // first row that doesn't fit, so a name must not hold spaces.
        std::ifstream table(dir_->path() + "/loudness.tsv");
        std::string name;
        double lufs = 0;
        while (table >> name >> lufs) ffmpeg_[name] = lufs;
        // With an empty table, the test that loops over ffmpeg_ would pass without measuring
        // anything.
        ASSERT_FALSE(ffmpeg_.empty());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // Only joins the path and doesn't look for the file, so tests also use it for files they write
    // themselves and for one that must be missing.
    static std::string file(const std::string& name) { return (*dir_) / name; }

    // Valid only between SetUpTestSuite and TearDownTestSuite, which own it. Tests share the
    // directory, so a file written there must not take the name of a fixture.
    static TempDir* dir_;
    // File name to integrated loudness in LUFS, as the script's table states it.
    static std::map<std::string, double> ffmpeg_;
};

TempDir* Loudness::dir_ = nullptr;
std::map<std::string, double> Loudness::ffmpeg_;

TEST(LoudnessItems, ReadAsReplayGainStatesThem) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> items;
        // Tells the parser the items come from an Opus file, which turns round which family of
        // items wins when both are there.
        bool opus;
        // In the order track gain, track peak, album gain, album peak.
        LoudnessTags expected;
    };
    // R128 gains are 256ths of a dB, and moving from -23 to -18 LUFS adds 5 dB: -1280 / 256 + 5 =
    // 0.0, 384 / 256 + 5 = 6.5 and -2560 / 256 + 5 = -5.0. A stated 0 is therefore a gain of 5.0,
    // not a missing one.
    const Case cases[] = {
        {"ReplayGain, any case, units after the number",
         {{"replaygain_track_gain", "-6.48 dB"},
          {"REPLAYGAIN_TRACK_PEAK", "0.988553"},
          {"ReplayGain_Album_Gain", "+1.5 dB"},
          {"REPLAYGAIN_ALBUM_PEAK", " 1.02"}},
         false,
         {-6.48, 0.988553, 1.5, 1.02}},
        {"R128 in Q7.8 towards -23 LUFS, as dB towards -18 LUFS",
         {{"R128_TRACK_GAIN", "-1280"}, {"R128_ALBUM_GAIN", "384"}},
         true,
         {0.0, std::nullopt, 6.5, std::nullopt}},
        {"Opus prefers its R128 items, others their ReplayGain ones",
         {{"REPLAYGAIN_TRACK_GAIN", "-3 dB"}, {"R128_TRACK_GAIN", "-2560"}},
         true,
         {-5.0, std::nullopt, std::nullopt, std::nullopt}},
        {"ReplayGain first outside Opus; R128 fills the album gain it lacks",
         {{"REPLAYGAIN_TRACK_GAIN", "-3 dB"}, {"R128_TRACK_GAIN", "-2560"}, {"R128_ALBUM_GAIN", "0"}},
         false,
         {-3.0, std::nullopt, 5.0, std::nullopt}},
        {"the first of repeated items counts",
         {{"REPLAYGAIN_TRACK_GAIN", "-2 dB"}, {"REPLAYGAIN_TRACK_GAIN", "-9 dB"}},
         false,
         {-2.0, std::nullopt, std::nullopt, std::nullopt}},
        {"no number, no peak above 0, other items: nothing",
         {{"REPLAYGAIN_TRACK_GAIN", "loud"},
          {"REPLAYGAIN_TRACK_PEAK", "0"},
          {"R128_TRACK_GAIN", "x"},
          {"TITLE", "-3 dB"},
          {"REPLAYGAIN_REFERENCE_LOUDNESS", "89.0 dB"}},
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loudnessFromItems(c.items, c.opus), c.expected);
    }
}

TEST_F(Loudness, EachContainerTagsItsOwnWay) {
    // One set of values for all five containers, so a container whose tags are read differently
    // shows up as a mismatch in its own trace.
    const LoudnessTags replayGain{-7.25, 0.891251, -6.0, 0.977237};
    for (const char* name : {"rg.mp3", "rg.wav", "rg.flac", "rg.ogg", "rg.m4a"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readLoudnessTags(file(name)), replayGain);
    }
    // By the same conversion, -7.0 stands for a stored -12 dB and -6.0 for -11 dB. Both peaks stay
    // empty.
    const LoudnessTags opus = readLoudnessTags(file("r128.opus.ogg"));
    EXPECT_EQ(opus, (LoudnessTags{-7.0, std::nullopt, -6.0, std::nullopt}));
    // Untagged files, and a file that is no audio, state nothing.
    EXPECT_FALSE(readLoudnessTags(file("pink.flac")).any());
    // The name claims MP3 while the content is plain text, so the extension alone must not produce
    // any values.
    tunova::test::writeFile(file("notes.mp3"), "not audio at all");
    EXPECT_FALSE(readLoudnessTags(file("notes.mp3")).any());
}

TEST_F(Loudness, MeasuresAsFfmpegsFilterDoesWithinHalfALoudnessUnit) {
    for (const auto& [name, expected] : ffmpeg_) {
        SCOPED_TRACE(name);
        const auto measured = measureLoudness(file(name));
        // A file that can't be measured ends the whole test here, because value() is used right
        // below.
        ASSERT_TRUE(measured) << measured.error();
        EXPECT_NEAR(measured.value().integrated, expected, 0.5);
        EXPECT_GT(measured.value().peak, 0.0);
        // Peaks are linear, with 1.0 as full scale. Decoding a lossy file can overshoot that a
        // little, hence the margin.
        EXPECT_LE(measured.value().peak, 1.1);
    }
}

TEST_F(Loudness, ASineAtMinus23DbfsOnBothSidesReadsMinus23Lufs) {
    const auto measured = measureLoudness(file("sine-23.wav"));
    ASSERT_TRUE(measured) << measured.error();
    // A sine's mean square lies 3 dB under its peak level, and summing two equal channels gives
    // those 3 dB back, so the loudness figure equals the peak level.
    EXPECT_NEAR(measured.value().integrated, -23.0, 0.1);
    // -23 dB as a linear amplitude is about 0.0708. The tolerance of 0.001 is roughly 0.12 dB at
    // that level.
    EXPECT_NEAR(measured.value().peak, std::pow(10.0, -23.0 / 20), 0.001);
}

TEST_F(Loudness, PacedMeasurementGivesTheSameFigure) {
    const auto quick = measureLoudness(file("pink.flac"));
    const auto paced = measureLoudness(file("pink.flac"), MeasureOptions{1.0});
    ASSERT_TRUE(quick);
    ASSERT_TRUE(paced);
    // Compared exactly, not within a tolerance: pacing may change how long the work takes, but not
    // the result.
    EXPECT_EQ(quick.value(), paced.value());
}

TEST_F(Loudness, WhatCannotBeMeasuredFails) {
    // Starts with the Ogg page marker, so checking the first bytes is not enough to reject it.
    tunova::test::writeFile(file("text.ogg"), "OggS but not really");
    EXPECT_FALSE(measureLoudness(file("text.ogg")));
    // A missing file must be told apart from one that can't be decoded, so its code is checked
    // too.
    EXPECT_EQ(measureLoudness(file("missing.flac")).errorCode(), codes::kNotFound);
    // A directory exists but holds no audio itself, and must fail as well.
    EXPECT_FALSE(measureLoudness(dir_->path()));
}

TEST_F(Loudness, AMeasurementIsKeptWithTheCacheUntilTheFileChanges) {
    // The track is overwritten further down, so the test works on a copy and leaves the shared
    // fixture as it was for the other tests.
    TempDir own;
    const std::string track = own / "pink.flac";
    tunova::test::writeFile(track, tunova::test::readFile(file("pink.flac")));
    const std::string cacheFile = own / "cache.sqlite3";
    LibraryCache cache(cacheFile);
    ASSERT_TRUE(cache.usable());
    const auto before = knownLoudness(track, &cache);
    ASSERT_TRUE(before);
    // Having no figure yet is a successful answer with source None, not an error.
    EXPECT_EQ(before.value().source, TrackLoudness::Source::None);

    const auto measured = measureTrackLoudness(track, &cache, {});
    ASSERT_TRUE(measured) << measured.error();
    EXPECT_EQ(measured.value().source, TrackLoudness::Source::Measured);
    ASSERT_TRUE(measured.value().values.trackGain);
    // The gain is what brings the track to the reference level: with a reference of -18 LUFS, a
    // track at -12 LUFS gets -6 dB.
    EXPECT_NEAR(*measured.value().values.trackGain, kReferenceLoudness - ffmpeg_.at("pink.flac"), 0.5);
    // One track says nothing about its album, so measuring leaves the album gain empty.
    EXPECT_FALSE(measured.value().values.albumGain);

    // Another connection to the cache (the next start) knows it without decoding.
    LibraryCache later(cacheFile);
    const auto known = knownLoudness(track, &later);
    ASSERT_TRUE(known);
    EXPECT_EQ(known.value().source, TrackLoudness::Source::Measured);
    // Exact equality, so the values must come back from the cache file without rounding.
    EXPECT_EQ(known.value().values, measured.value().values);

    // Other content at the same path is not answered with the old figure.
    tunova::test::writeFile(track, tunova::test::readFile(file("pink-quiet.mp3")));
    // The path is unchanged and only the content differs, so a lookup by path alone would wrongly
    // return the old figure.
    EXPECT_EQ(knownLoudness(track, &later).value().source, TrackLoudness::Source::None);
    // Tags win over any measurement.
    EXPECT_EQ(knownLoudness(file("rg.flac"), &later).value().source, TrackLoudness::Source::Tags);
}

TEST_F(Loudness, TheCommandsAnswerGainsAndPeaksAndKeepToWhatWasHandedOver) {
    using Json = nlohmann::ordered_json;
    using tunova::bridge::dispatch;
    const auto tagged = dispatch("track_loudness", Json{{"filePath", file("rg.flac")}}.dump());
    ASSERT_TRUE(tagged.ok) << tagged.text;
    // Objects of ordered_json compare in key order, so this also pins the order in which the
    // command writes its fields.
    EXPECT_EQ(Json::parse(tagged.text), Json::parse(R"({"source":"tags","trackGain":-7.25,"trackPeak":0.891251,
        "albumGain":-6.0,"albumPeak":0.977237})"));

    const auto untagged = dispatch("track_loudness", Json{{"filePath", file("pink.m4a")}}.dump());
    ASSERT_TRUE(untagged.ok);
    EXPECT_EQ(Json::parse(untagged.text)["source"], "none");

    const auto measured = dispatch("measure_loudness", Json{{"filePath", file("pink.m4a")}, {"unpaced", true}}.dump());
    ASSERT_TRUE(measured.ok) << measured.text;
    const Json answer = Json::parse(measured.text);
    EXPECT_EQ(answer["source"], "measured");
    EXPECT_NEAR(answer["trackGain"].get<double>(), kReferenceLoudness - ffmpeg_.at("pink.m4a"), 0.5);
    // The object is const, where operator[] needs the key to exist, so the answer must carry
    // albumGain as an explicit null.
    EXPECT_TRUE(answer["albumGain"].is_null());

    // The page may ask only about tracks the user handed over.
    Grants grants;
    // The calls above passed no grants and were answered. With an empty Grants object, both
    // commands must refuse the same file.
    for (const char* command : {"track_loudness", "measure_loudness"}) {
        SCOPED_TRACE(command);
        const auto refused =
            dispatch(command, Json{{"filePath", file("rg.flac")}}.dump(), {}, nullptr, nullptr, &grants);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.code, codes::kNotGranted);
    }
    // Granting the folder is enough for a file inside it; the file itself is never granted.
    grants.grant(dir_->path(), Grants::Kind::Folder);
    EXPECT_TRUE(
        dispatch("track_loudness", Json{{"filePath", file("rg.flac")}}.dump(), {}, nullptr, nullptr, &grants).ok);
}

}  // namespace

// Play lengths per format, chosen by content, with raw AAC counted by frames.

#include <gtest/gtest.h>

#include <cmath>

#include "commands/audio_length.h"
#include "commands/format.h"
#include "support.h"

using namespace tunova::commands;
using tunova::test::TempDir;

TEST(Lengths, EachFormatWithinATenthOfASecond) {
    const char* files[] = {"cbr.mp3",  "vbr.mp3",  "tone.flac",  "tone.wav",   "tone24.wav", "vorbis.ogg",
                           "opus.ogg", "aac.m4a",  "alac.m4a",   "adts.aac",   "adts22.aac", "tone.aiff",
                           "flac-named.mp3"};
    for (const char* f : files) {
        const double length = readAudioLength(tunova::test::fixturePath(f));
        EXPECT_NEAR(length, tunova::test::fixtureLength(f), 0.1) << f;
    }
}

TEST(Lengths, ContentDecidesNotTheExtension) {
    TempDir dir;
    struct Case { std::string fixture, newName; AudioFormat format; };
    const Case cases[] = {
        {"tone.flac", "really-flac.mp3", AudioFormat::Flac},
        {"tone.wav", "really-wav.m4a", AudioFormat::Wav},
        {"vorbis.ogg", "really-ogg.flac", AudioFormat::OggVorbis},
        {"opus.ogg", "really-opus.mp3", AudioFormat::OggOpus},
        {"aac.m4a", "really-m4a.aac", AudioFormat::Mp4},
        {"adts.aac", "really-adts.mp3", AudioFormat::Adts},
        {"cbr.mp3", "really-mp3.wav", AudioFormat::Mpeg},
    };
    for (const auto& c : cases) {
        const std::string path = tunova::test::copyFixture(c.fixture, dir, c.newName);
        EXPECT_EQ(sniffAudioFormat(path).format, c.format) << c.newName;
        EXPECT_NEAR(readAudioLength(path), tunova::test::fixtureLength(c.fixture), 0.1) << c.newName;
    }
}

TEST(Lengths, TagInFrontIsLookedBehind) {
    TempDir dir;
    using namespace tunova::test;
    const std::string tag = id3::tag(3, {id3::frame(3, "TIT2", id3::text(id3::Latin1, "t"))}, 300);
    struct Case { std::string fixture; AudioFormat format; };
    const Case cases[] = {{"tone.flac", AudioFormat::Flac}, {"adts.aac", AudioFormat::Adts}};
    for (const auto& c : cases) {
        const std::string path = dir / ("tagged-" + c.fixture);
        writeFile(path, tag + readFile(fixturePath(c.fixture)));
        EXPECT_EQ(sniffAudioFormat(path).format, c.format) << c.fixture;
        EXPECT_TRUE(sniffAudioFormat(path).leadingId3);
        EXPECT_NEAR(readAudioLength(path), fixtureLength(c.fixture), 0.1) << c.fixture;
    }
}

TEST(Lengths, DamagedOrForeignFilesGiveZero) {
    TempDir dir;
    using tunova::test::writeFile;
    std::string truncatedAdts = tunova::test::readFile(tunova::test::fixturePath("adts.aac")).substr(0, 3);
    struct Case { std::string name, bytes; };
    const Case cases[] = {
        {"empty.mp3", ""},
        {"text.flac", "just some text, not audio"},
        {"header-only.flac", "fLaC"},
        {"riff-only.wav", "RIFF\x04\0\0\0WAVE"},
        {"cut.aac", truncatedAdts},
        {"zeros.m4a", std::string(4096, '\0')},
    };
    for (const auto& c : cases) {
        writeFile(dir / c.name, c.bytes);
        EXPECT_EQ(readAudioLength(dir / c.name), 0.0) << c.name;
    }
    EXPECT_EQ(readAudioLength(dir / "does-not-exist.mp3"), 0.0);
}

TEST(Lengths, AdtsCountsWholeFramesOnly) {
    TempDir dir;
    const std::string full = tunova::test::readFile(tunova::test::fixturePath("adts.aac"));
    // Cutting the stream in half halves the length; a frame cut in the middle
    // is not counted.
    const std::string path = dir / "half.aac";
    tunova::test::writeFile(path, full.substr(0, full.size() / 2));
    const double whole = adtsLength(tunova::test::fixturePath("adts.aac"));
    const double half = adtsLength(path);
    EXPECT_NEAR(half, whole / 2, 0.1);
    EXPECT_DOUBLE_EQ(std::fmod(half * 44100, 1024), 0.0);
}

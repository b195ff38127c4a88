// Play lengths per format, chosen by content, with raw AAC counted by frames,
// and the files whose headers lie about their length.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "commands/audio_length.h"
#include "commands/format.h"
#include "commands/length_flac.h"
#include "commands/length_mp4.h"
#include "commands/length_mpeg.h"
#include "commands/length_ogg.h"
#include "commands/length_riff.h"
#include "commands/read_only_file.h"
#include "support.h"

using namespace tunova::commands;
using tunova::test::TempDir;

TEST(Lengths, EachFormatWithinATenthOfASecond) {
    const char* files[] = {"cbr.mp3", "vbr.mp3",  "tone.flac", "tone.wav",   "tone24.wav", "vorbis.ogg",    "opus.ogg",
                           "aac.m4a", "alac.m4a", "adts.aac",  "adts22.aac", "tone.aiff",  "flac-named.mp3"};
    for (const char* f : files) {
        const double length = readAudioLength(tunova::test::fixturePath(f));
        EXPECT_NEAR(length, tunova::test::fixtureLength(f), 0.1) << f;
    }
}

TEST(Lengths, ContentDecidesNotTheExtension) {
    TempDir dir;
    struct Case {
        std::string fixture, newName;
        AudioFormat format;
    };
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
    struct Case {
        std::string fixture;
        AudioFormat format;
    };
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
    struct Case {
        std::string name, bytes;
    };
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

// Files as ordinary tools write them when the header cannot say the length:
// each length agrees with a full decode of the file (make_fixtures.py).
const char* const kLyingHeaders[] = {
    "vbr-noindex.mp3",  // variable bit rate, no Xing/VBRI/LAME frame
    "vbr-noise-noindex.mp3",
    "vbr-quiet-ends.mp3",  // the same bit rate at both ends, varying inside
    "vbr-cut.mp3",         // an index describing twice the audio the file holds
    "pipe.flac",           // no total in STREAMINFO
    "cut.flac",            // cut short: STREAMINFO's total is not there
    "pipe.wav",            // data chunk size unset
    "sox-pipe.wav",        // data chunk size larger than the file
    "cut.wav",             // cut short: the size runs past the end
    "pipe.aiff",           // no frame count, no sound data size
    "frag.m4a",            // fragmented after an empty movie box
    "frags.m4a",           // one-second fragments
    "frags-moov.m4a",      // first fragment in the movie box, the rest after it
    "continued.ogg",       // last page holds the end of a continued packet
    "last-page.ogg",       // last page where TagLib's backward search misses it
    "one-page.ogg",        // all audio on that one page
};

TEST(Lengths, HeadersThatLieAgreeWithAFullDecode) {
    for (const char* f : kLyingHeaders) {
        const double length = readAudioLength(tunova::test::fixturePath(f));
        EXPECT_NEAR(length, tunova::test::fixtureLength(f), 0.1) << f;
    }
}

// The extra reading happens only where the header fails: for files whose
// header is right each format's check leaves TagLib's answer in place.
TEST(Lengths, ExtraReadingOnlyWhereTheHeaderFails) {
    using tunova::test::fixturePath;
    const auto mpeg = [](const std::string& name) {
        const ReadOnlyFile file(fixturePath(name));
        return mpegLengthWhereHeadersFail(file, sniffAudioFormat(file).audioOffset);
    };
    EXPECT_FALSE(mpeg("cbr.mp3")) << "constant bit rate keeps the header arithmetic";
    EXPECT_FALSE(mpeg("vbr.mp3")) << "a Xing index that matches the stream";
    EXPECT_TRUE(mpeg("vbr-noindex.mp3"));
    EXPECT_TRUE(mpeg("vbr-cut.mp3"));

    EXPECT_FALSE(wavLengthWhereSizeLies(ReadOnlyFile(fixturePath("tone.wav"))));
    EXPECT_TRUE(wavLengthWhereSizeLies(ReadOnlyFile(fixturePath("pipe.wav"))));
    EXPECT_FALSE(aiffLengthWhereSizeLies(ReadOnlyFile(fixturePath("tone.aiff"))));
    EXPECT_TRUE(aiffLengthWhereSizeLies(ReadOnlyFile(fixturePath("pipe.aiff"))));
    EXPECT_FALSE(fragmentedMp4Length(ReadOnlyFile(fixturePath("aac.m4a"))));
    EXPECT_TRUE(fragmentedMp4Length(ReadOnlyFile(fixturePath("frags.m4a"))));
}

// Where the header is right, the frame header reading must give the same
// answer: the last frame of an ordinary FLAC file ends at STREAMINFO's total.
TEST(Lengths, FlacLastFrameMatchesStreamInfo) {
    const std::string flac = tunova::test::readFile(tunova::test::fixturePath("tone.flac"));
    ASSERT_GE(flac.size(), 42u);
    // The fixture has STREAMINFO and then further metadata blocks; find the
    // first frame behind them.
    std::size_t pos = 4;
    while (true) {
        const auto* h = reinterpret_cast<const unsigned char*>(flac.data() + pos);
        pos += 4 + ((std::size_t(h[1]) << 16) | (std::size_t(h[2]) << 8) | h[3]);
        if (h[0] & 0x80) break;
    }
    const ReadOnlyFile file(tunova::test::fixturePath("tone.flac"));
    const auto length = flacLengthFromLastFrame(file, pos, reinterpret_cast<const unsigned char*>(flac.data() + 8));
    ASSERT_TRUE(length);
    EXPECT_DOUBLE_EQ(*length, tunova::test::fixtureLength("tone.flac"));
}

TEST(Lengths, OggPlainStreamsReadDirectlyChainedOnesByTheLibrary) {
    using tunova::test::fixtureLength;
    using tunova::test::fixturePath;
    for (const char* f : {"vorbis.ogg", "opus.ogg", "continued.ogg", "one-page.ogg"}) {
        const auto direct = oggLengthFromLastPage(ReadOnlyFile(fixturePath(f)));
        ASSERT_TRUE(direct) << f;
        EXPECT_NEAR(*direct, fixtureLength(f), 0.1) << f;
    }
    // Two streams one after the other: the last page's granule position
    // covers only the second, so the library adds both up.
    TempDir dir;
    const std::string chained = dir / "chained.ogg";
    tunova::test::writeFile(chained, tunova::test::readFile(fixturePath("vorbis.ogg")) +
                                         tunova::test::readFile(fixturePath("last-page.ogg")));
    EXPECT_FALSE(oggLengthFromLastPage(ReadOnlyFile(chained)));
    EXPECT_NEAR(readAudioLength(chained), fixtureLength("vorbis.ogg") + fixtureLength("last-page.ogg"), 0.1);
}

// Counting steps over damage inside the stream and stops at tags at its end.
TEST(Lengths, MpegCountStepsOverJunkAndEndTags) {
    using tunova::test::fixturePath;
    const std::string mp3 = tunova::test::readFile(fixturePath("vbr-noindex.mp3"));
    TempDir dir;
    const std::string junk(3000, '\x5A');
    const std::string id3v1 = "TAG" + std::string(125, ' ');
    struct Case {
        std::string name, bytes;
    };
    const Case cases[] = {
        {"junk-inside.mp3", mp3.substr(0, mp3.size() / 2) + junk + mp3.substr(mp3.size() / 2)},
        {"id3v1.mp3", mp3 + id3v1},
        {"junk-at-end.mp3", mp3 + junk},
    };
    for (const auto& c : cases) {
        tunova::test::writeFile(dir / c.name, c.bytes);
        // At most the one frame the junk was put into is lost.
        EXPECT_NEAR(readAudioLength(dir / c.name), tunova::test::fixtureLength("vbr-noindex.mp3"), 0.05) << c.name;
    }
}

namespace {

// Bytes this process has read through system calls so far (Linux), or -1.
long long bytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

}  // namespace

// Truncated and corrupted versions of every length fixture: no length is
// negative, not a number, or huge, and no reader does more than a bounded
// amount of reading (a few passes over the file at most), so none can be slow.
TEST(Lengths, DamagedFilesGiveSaneLengthsWithBoundedWork) {
    std::vector<std::string> fixtures = {"cbr.mp3",  "vbr.mp3", "tone.flac", "tone.wav", "vorbis.ogg",
                                         "opus.ogg", "aac.m4a", "adts.aac",  "tone.aiff"};
    for (const char* f : kLyingHeaders) fixtures.emplace_back(f);
    TempDir dir;
    std::mt19937 random(20261215);
    for (const auto& name : fixtures) {
        const std::string original = tunova::test::readFile(tunova::test::fixturePath(name));
        const double full = tunova::test::fixtureLength(name);
        std::vector<std::pair<std::string, std::string>> variants;
        // Cut at a spread of places, including inside the first headers.
        for (const std::size_t cut :
             {std::size_t(1), std::size_t(12), std::size_t(45), std::size_t(300), std::size_t(5000),
              original.size() / 3, original.size() / 2, original.size() - 1}) {
            if (cut < original.size()) variants.emplace_back("cut" + std::to_string(cut), original.substr(0, cut));
        }
        // Random bytes overwritten, in the headers and anywhere.
        for (int round = 0; round < 12; ++round) {
            std::string damaged = original;
            const std::size_t span = round % 2 ? damaged.size() : std::min<std::size_t>(damaged.size(), 256);
            for (int i = 0; i < 8; ++i) damaged[random() % span] = static_cast<char>(random());
            variants.emplace_back("flip" + std::to_string(round), std::move(damaged));
        }
        // A run of sync-like bytes and a run of zeros in the middle.
        std::string sync = original;
        std::fill(sync.begin() + static_cast<long>(sync.size() / 2),
                  sync.begin() + static_cast<long>(std::min(sync.size(), sync.size() / 2 + 4096)), '\xFF');
        variants.emplace_back("ff-run", sync);
        std::string zeros = original;
        std::fill(zeros.begin() + static_cast<long>(zeros.size() / 3),
                  zeros.begin() + static_cast<long>(std::min(zeros.size(), zeros.size() / 3 + 4096)), '\0');
        variants.emplace_back("zero-run", zeros);

        for (const auto& [label, bytes] : variants) {
            const std::string path = dir / (label + "-" + name);
            tunova::test::writeFile(path, bytes);
            const long long before = bytesRead();
            const double length = readAudioLength(path);
            const long long after = bytesRead();
            EXPECT_TRUE(std::isfinite(length) && length >= 0) << label << " " << name << ": " << length;
            // A file cut short never grows; a damaged header may claim some
            // more, but not days of audio.
            if (label.rfind("cut", 0) == 0) {
                EXPECT_LE(length, full + 0.1) << label << " " << name;
            }
            EXPECT_LE(length, 24 * 3600.0) << label << " " << name;
            if (before >= 0 && after >= 0) {
                EXPECT_LE(after - before, 4 * static_cast<long long>(bytes.size()) + (1 << 20)) << label << " " << name;
            }
            std::remove(path.c_str());
        }
    }
}

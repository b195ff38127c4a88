// Lyrics from a file's own tags: synchronised ID3v2 frames turned into LRC
// text, the lyrics text of each kind of tag, and the command's result.

#include <gtest/gtest.h>

#include "bridge/dispatch.h"
#include "bridge/records.h"
#include "commands/embedded_lyrics.h"
#include "support.h"

using namespace tunova::commands;
using namespace tunova::test;
using tunova::bridge::Json;

namespace {

// Builds ID3 tags byte by byte, puts them before MPEG audio or into a WAV chunk, and checks the
// lyrics read back from the file. Times are big-endian in a SYLT frame, so 1250 ms is written as
// 00 00 04 E2. sylt() makes the payload, id3::frame() and id3::tag() wrap it, and lyricsOf() reads
// the finished file. The time and line helpers are tested alone first, then whole files, and last
// the bridge command.
std::string bigEndian32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A SYLT frame's payload: UTF-8 encoding, language, timestamp format (1: MPEG
// frames, 2: milliseconds), content type (1: lyrics, 5: chords), an empty
// description, then each entry's NUL-terminated text and 32-bit time.
std::string sylt(std::uint8_t timeFormat, std::uint8_t type,
                 const std::vector<std::pair<std::string, std::uint32_t>>& entries) {
    // The first operand has to be a std::string: added to a plain literal, a char would move the
    // pointer instead of appending.
    std::string payload = std::string(1, id3::Utf8) + "eng" + static_cast<char>(timeFormat) + static_cast<char>(type);
    // Written with a count because the literal "\0" counts as an empty C string and would append
    // nothing, shifting every field after it.
    payload += std::string(1, '\0');  // empty description
    for (const auto& [text, time] : entries) payload += text + std::string(1, '\0') + bigEndian32(time);
    return payload;
}

std::optional<std::string> lyricsOf(const std::string& path) {
    auto result = readEmbeddedLyrics(path);
    // EXPECT, not ASSERT, since ASSERT returns without a value and cannot stand in a function that
    // returns one. A failed read is thus reported even where the caller expects no lyrics.
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? result.value() : std::nullopt;
}

// kFrames and kLyrics are both 1 but go into different bytes, so swapping sylt()'s first two
// arguments compiles without complaint.
constexpr std::uint8_t kFrames = 1, kMs = 2, kLyrics = 1, kChords = 5;

}  // namespace

TEST(EmbeddedLyrics, TimeTags) {
    EXPECT_EQ(lrcTimeTag(0), "[00:00.000]");
    EXPECT_EQ(lrcTimeTag(12345), "[00:12.345]");
    EXPECT_EQ(lrcTimeTag(61005), "[01:01.005]");
    // Past 99 minutes the minutes simply take more digits.
    EXPECT_EQ(lrcTimeTag(100 * 60000 + 7), "[100:00.007]");
    // MPEG-1 layer III at 44.1 kHz: 1152 samples a frame; MPEG-2 at 22.05 kHz: 576.
    EXPECT_EQ(mpegFramesToMs(100, 1152, 44100), 2612u);
    // Half the samples at half the rate last equally long: 100 * 576 / 22050 is 2.6122 s, and the
    // part below a millisecond is dropped.
    EXPECT_EQ(mpegFramesToMs(100, 576, 22050), 2612u);
    // A sample rate of zero gives 0 instead of a division by zero.
    EXPECT_EQ(mpegFramesToMs(5, 1152, 0), 0u);
}

TEST(EmbeddedLyrics, SynchronisedEntriesBecomeLrcLines) {
    struct Case {
        std::string label;
        std::vector<TimedText> entries;
        std::string lrc;
    };
    // Without breaks at the edges of entries, each entry is a line. With them, pieces are joined
    // up to the break and the line takes its first piece's time: "Hel" at 1000, "lo " at 1200 and
    // "there" at 1400 become one line at 00:01.000.
    const Case cases[] = {
        {"a line per entry, an empty one kept as a pause",
         {{1000, "First line"}, {2500, ""}, {4000, "שלום עולם"}},
         "[00:01.000]First line\n[00:02.500]\n[00:04.000]שלום עולם\n"},
        {"syllables, each line marked by a break before its first",
         {{1000, "Hel"}, {1200, "lo "}, {1400, "there"}, {3000, "\nSec"}, {3300, "ond"}},
         "[00:01.000]Hello there\n[00:03.000]Second\n"},
        {"syllables, each line ended by a break after its last (CR LF too)",
         {{1000, "One "}, {1500, "two\r\n"}, {3000, "Three"}},
         "[00:01.000]One two\n[00:03.000]Three\n"},
        {"a break inside an entry's words is a space", {{500, "a\nb"}}, "[00:00.500]a b\n"},
        {"nothing", {}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(lrcFromTimedText(c.entries), c.lrc) << c.label;
}

TEST(EmbeddedLyrics, FromTheTagsOfEachKindOfFile) {
    TempDir dir;
    const std::string audio = mpegAudioOnly();
    // Its times have two decimals where the converter writes three, so getting this text back
    // unchanged shows that LRC text already in a tag is not rewritten.
    const std::string lrcText = "[00:01.50]Timed in the text\n[00:03.25]Second";
    const auto uslt = [](const std::string& text) {
        return id3::frame(4, "USLT", id3::lyrics(id3::Utf8, "eng", "", text));
    };
    const auto syltFrame = [](std::uint8_t format, std::uint8_t type,
                              const std::vector<std::pair<std::string, std::uint32_t>>& entries) {
        return id3::frame(4, "SYLT", sylt(format, type, entries));
    };
    const std::string wav = readFile(fixturePath("tone.wav"));
    struct Case {
        std::string file;
        std::string bytes;
        std::optional<std::string> lyrics;
    };
    // Timed lyrics win over plain ones even when the USLT frame comes first, chords do not count
    // as lyrics, and a text of nothing but white space reads as none.
    const Case cases[] = {
        {"synced-ms.mp3",
         id3::tag(4, {uslt("Plain words"), syltFrame(kMs, kLyrics, {{"Uno", 1250}, {"Dos", 62001}})}) + audio,
         "[00:01.250]Uno\n[01:02.001]Dos\n"},
        // cbr.mp3 is MPEG-1 layer III at 44.1 kHz: frame 100 is 2.612 s in.
        {"synced-frames.mp3", id3::tag(4, {syltFrame(kFrames, kLyrics, {{"Frame line", 100}})}) + audio,
         "[00:02.612]Frame line\n"},
        {"chords-only.mp3", id3::tag(4, {syltFrame(kMs, kChords, {{"Am", 0}}), uslt("Only words")}) + audio,
         "Only words"},
        {"lrc-in-uslt.mp3", id3::tag(3, {id3::frame(3, "USLT", id3::lyrics(id3::Latin1, "eng", "", lrcText))}) + audio,
         lrcText},
        {"blank.mp3", id3::tag(4, {uslt(" \n\t ")}) + audio, std::nullopt},
        {"bare.mp3", audio, std::nullopt},
        {"synced-ms.wav",
         wavWithId3Chunk(wav, id3::tag(3, {id3::frame(3, "SYLT", sylt(kMs, kLyrics, {{"Wave", 750}}))})),
         "[00:00.750]Wave\n"},
        // A WAV file has no MPEG frames to count, so the frame falls back to the words.
        {"synced-frames.wav",
         wavWithId3Chunk(wav, id3::tag(4, {syltFrame(kFrames, kLyrics, {{"x", 9}}), uslt("Words")})), "Words"},
    };
    for (const auto& c : cases) {
        writeFile(dir / c.file, c.bytes);
        EXPECT_EQ(lyricsOf(dir / c.file), c.lyrics) << c.file;
    }
}

TEST(EmbeddedLyrics, MpegFramesOfAnMpeg2File) {
    TempDir dir;
    const std::string encoded = dir / "low.mp3";
    // MPEG-2 layer III (22.05 kHz): 576 samples a frame.
    ASSERT_EQ(run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                   "sine=frequency=440:sample_rate=22050:duration=1", "-c:a", "libmp3lame", "-b:a", "32k", encoded}),
              0);
    const std::string bytes = readFile(encoded);
    // Cutting off any tag the encoder wrote leaves the one built here as the only tag before the
    // audio.
    writeFile(dir / "tagged.mp3", id3::tag(4, {id3::frame(4, "SYLT", sylt(kFrames, kLyrics, {{"Low", 100}}))}) +
                                      bytes.substr(id3::tagSize(bytes)));
    // With the 1152 samples of MPEG-1 the time would be 5.224 s. It may lie past the end of this
    // one-second file, as it is not limited to the length.
    EXPECT_EQ(lyricsOf(dir / "tagged.mp3"), "[00:02.612]Low\n");
}

TEST(EmbeddedLyrics, NativeTagsOfFlacOggAndMp4) {
    for (const auto& [file, lyrics] : std::vector<std::pair<std::string, std::string>>{
             {"tagged.flac", "flac lyrics line"},
             {"tagged.ogg", "ogg lyrics"},
             {"tagged-opus.ogg", "ogg lyrics"},
             {"tagged.m4a", "m4a lyrics"},
         })
        EXPECT_EQ(lyricsOf(fixturePath(file)), lyrics) << file;
}

TEST(EmbeddedLyrics, TheCommandAnswersTextNullOrTheReadersError) {
    TempDir dir;
    writeFile(dir / "a.mp3", id3::tag(4, {id3::frame(4, "SYLT", sylt(kMs, kLyrics, {{"Hi", 10}}))}) + mpegAudioOnly());
    writeFile(dir / "b.mp3", mpegAudioOnly());
    // Goes through dispatch, so the JSON form of the answer is tested along with the reader.
    const auto call = [](const std::string& path) {
        return tunova::bridge::dispatch("read_embedded_lyrics", Json{{"filePath", path}}.dump());
    };
    const auto synced = call(dir / "a.mp3");
    ASSERT_TRUE(synced.ok) << synced.text;
    // Parsed first, because the raw answer is a JSON string with its line break escaped.
    EXPECT_EQ(Json::parse(synced.text), "[00:00.010]Hi\n");
    const auto none = call(dir / "b.mp3");
    ASSERT_TRUE(none.ok) << none.text;
    // A file without lyrics is a success that answers null; only a file that cannot be read is a
    // failure with a code.
    EXPECT_EQ(none.text, "null");
    const auto missing = call(dir / "gone.mp3");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.text, "File not found");
    EXPECT_EQ(missing.code, "not-found");
}

// The metadata reader: ID3v2 rules for MP3/WAV/AIFF, native tags elsewhere.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/metadata.h"
#include "commands/text.h"
#include "support.h"

using namespace tunova::commands;
using namespace tunova::test;

namespace {

// gtest's ASSERT macros can't be used in a function that returns a value, so a failed read is
// recorded with EXPECT and an empty result is returned. The caller's own checks then still run.
MetadataResult readOk(const std::string& path) {
    auto result = readMetadata(path);
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? std::move(result).value() : MetadataResult{};
}

// The MIME type goes in unchanged, so an empty one gives "data:;base64," followed by the data.
std::string dataUrl(const std::string& mime, const std::string& bytes) {
    return "data:" + mime + ";base64," + base64Encode(bytes.data(), bytes.size());
}

// Real signatures followed by filler: the tests compare these bytes only in their Base64 form, so
// no picture has to decode. Neither literal holds a zero byte, which would cut the string short.
const std::string kPng = "\x89PNG\r\n\x1a\n-pretend-png-bytes";
const std::string kJpeg = "\xFF\xD8\xFF\xE0-pretend-jpeg\xFF\xD9";

}  // namespace

// Each case builds a tag in memory, puts it in front of the same untagged MPEG audio and compares
// all five fields, so a value that turns up where none was tagged fails as well.
TEST(Metadata, Id3FramesByVersionAndEncoding) {
    TempDir dir;
    const std::string audio = mpegAudioOnly();
    struct Case {
        std::string label;
        std::string tag;
        // In the order title, artist, album, cover, lyrics; nullopt means the tag has no such
        // frame.
        MetadataResult expected;
    };
    // The length is given because every second byte is zero and the literal would otherwise end
    // after "S". FF FE marks little-endian, so E9 00 is U+00E9, expected back as the UTF-8 bytes
    // C3 A9.
    const std::string utf16Title = std::string("\xFF\xFE") + std::string("S\0h\0\xE9\0", 6);  // "Shé" with BOM
    // This encoding carries no byte order mark. 05 E9 is U+05E9, expected back as D7 A9, and 05 D9
    // becomes D7 99.
    const std::string utf16beArtist = std::string("\x05\xE9\x05\xD9", 4);                     // "שי" big-endian
    // Besides decoding, these cases fix some choices: spaces around a value are kept, the back
    // cover (type 4) wins over the front cover (type 3) because it comes first, and the
    // three-letter ids TT2, TP1 and TAL fill the same fields as TIT2, TPE1 and TALB.
    const Case cases[] = {
        {"v2.3 title, artist and a PNG picture, no album",
         id3::tag(
             3, {id3::frame(3, "TIT2", id3::text(id3::Latin1, "A")), id3::frame(3, "TPE1", id3::text(id3::Latin1, "B")),
                 id3::frame(3, "APIC", id3::picture("image/png", 3, "", kPng))}),
         {"A", "B", std::nullopt, dataUrl("image/png", kPng), std::nullopt}},
        {"v2.4 UTF-8, untrimmed, lyrics of any language",
         id3::tag(4, {id3::frame(4, "TALB", id3::text(id3::Utf8, "  Alb\xC3\xBAm ")),
                      id3::frame(4, "USLT", id3::lyrics(id3::Utf8, "heb", "desc", "line one\nline two"))}),
         {std::nullopt, std::nullopt, "  Alb\xC3\xBAm ", std::nullopt, "line one\nline two"}},
        {"UTF-16 with BOM and UTF-16BE",
         id3::tag(4, {id3::frame(4, "TIT2", id3::text(id3::Utf16Bom, utf16Title)),
                      id3::frame(4, "TPE1", id3::text(id3::Utf16BE, utf16beArtist))}),
         {"Sh\xC3\xA9", "\xD7\xA9\xD7\x99", std::nullopt, std::nullopt, std::nullopt}},
        {"first frames in tag order; first picture whatever its type",
         id3::tag(3, {id3::frame(3, "APIC", id3::picture("image/png", 4, "back", kPng)),
                      id3::frame(3, "TIT2", id3::text(id3::Latin1, "first")),
                      id3::frame(3, "APIC", id3::picture("image/jpeg", 3, "front", kJpeg)),
                      id3::frame(3, "TIT2", id3::text(id3::Latin1, "second"))}),
         {"first", std::nullopt, std::nullopt, dataUrl("image/png", kPng), std::nullopt}},
        {"picture with an empty MIME type",
         id3::tag(3, {id3::frame(3, "APIC", id3::picture("", 0, "", kJpeg))}),
         {std::nullopt, std::nullopt, std::nullopt, dataUrl("", kJpeg), std::nullopt}},
        {"v2.2 frames under their v2.3 ids",
         id3::tag(2, {id3::frame(2, "TT2", id3::text(id3::Latin1, "old title")),
                      id3::frame(2, "TP1", id3::text(id3::Latin1, "old artist")),
                      id3::frame(2, "TAL", id3::text(id3::Latin1, "old album"))}),
         {"old title", "old artist", "old album", std::nullopt, std::nullopt}},
    };
    int i = 0;
    for (const auto& c : cases) {
        // A number in the name gives each case its own file in the shared directory.
        const std::string path = dir / ("case" + std::to_string(i++) + ".mp3");
        writeFile(path, c.tag + audio);
        const MetadataResult m = readOk(path);
        // EXPECT rather than ASSERT, so one run reports every field that differs, each with its
        // case label.
        EXPECT_EQ(m.title, c.expected.title) << c.label;
        EXPECT_EQ(m.artist, c.expected.artist) << c.label;
        EXPECT_EQ(m.album, c.expected.album) << c.label;
        EXPECT_EQ(m.coverUrl, c.expected.coverUrl) << c.label;
        EXPECT_EQ(m.lyrics, c.expected.lyrics) << c.label;
    }
}

// A file without tags is a successful read with nothing in it, not an error.
TEST(Metadata, NoTagGivesAllNulls) {
    TempDir dir;
    writeFile(dir / "bare.mp3", mpegAudioOnly());
    // 2000 equal bytes that form no audio at all: even then the reader must succeed and find
    // nothing.
    writeFile(dir / "garbage.mp3", std::string(2000, '\x13'));
    copyFixture("tone.wav", dir, "plain.wav");
    for (const char* f : {"bare.mp3", "garbage.mp3", "plain.wav"}) {
        const MetadataResult m = readOk(dir / f);
        // Tests whether the values are present, so an empty string in place of a null would fail
        // too.
        EXPECT_FALSE(m.title || m.artist || m.album || m.coverUrl || m.lyrics) << f;
    }
}

TEST(Metadata, WavAndAiffIdChunks) {
    TempDir dir;
    // The same tag goes into both containers. Their chunk sizes have opposite byte orders,
    // little-endian in WAV and big-endian in AIFF, so the reader needs to handle each.
    const std::string tag = id3::tag(3, {id3::frame(3, "TIT2", id3::text(id3::Latin1, "Wave Title")),
                                         id3::frame(3, "TPE1", id3::text(id3::Latin1, "Wave Artist"))});
    // Here the tag sits in a chunk inside the container, unlike the tests that put it in front of
    // the whole file.
    writeFile(dir / "tagged.wav", wavWithId3Chunk(readFile(fixturePath("tone.wav")), tag));
    writeFile(dir / "tagged.aiff", aiffWithId3Chunk(readFile(fixturePath("tone.aiff")), tag));
    for (const char* f : {"tagged.wav", "tagged.aiff"}) {
        const MetadataResult m = readOk(dir / f);
        EXPECT_EQ(m.title, "Wave Title") << f;
        EXPECT_EQ(m.artist, "Wave Artist") << f;
        // The tag has no album frame, so the field must stay null.
        EXPECT_FALSE(m.album) << f;
    }
}

TEST(Metadata, NativeTagsOfFlacOggAndMp4) {
    struct Case {
        // Plain strings, not optionals: every file in this table has all five values.
        std::string file, title, artist, album, lyrics, mime;
    };
    const Case cases[] = {
        // FLAC: the first of two TITLE values; the first picture block (a back cover).
        {"tagged.flac", "Flac Title", "Flac Artist", "Flac Album", "flac lyrics line", "image/png"},
        {"tagged.ogg", "Ogg Title", "Ogg Artist", "Ogg Album", "ogg lyrics", "image/png"},
        {"tagged-opus.ogg", "Ogg Title", "Ogg Artist", "Ogg Album", "ogg lyrics", "image/png"},
        {"tagged.m4a", "M4A Title", "M4A Artist", "M4A Album", "m4a lyrics", "image/png"},
    };
    for (const auto& c : cases) {
        const MetadataResult m = readOk(fixturePath(c.file));
        EXPECT_EQ(m.title, c.title) << c.file;
        EXPECT_EQ(m.artist, c.artist) << c.file;
        EXPECT_EQ(m.album, c.album) << c.file;
        EXPECT_EQ(m.lyrics, c.lyrics) << c.file;
        // Stops before the dereference below when a file has no cover.
        ASSERT_TRUE(m.coverUrl) << c.file;
        // rfind with position 0 can only match at the very start, so this is a prefix test. It
        // checks the MIME type and the first bytes of the picture, not the whole image.
        EXPECT_EQ(m.coverUrl->rfind("data:" + c.mime + ";base64,iVBORw0KGgo", 0), 0u) << *m.coverUrl;
    }
    // Untagged native files read as all nulls.
    for (const char* f : {"tone.flac", "vorbis.ogg", "aac.m4a"}) {
        const MetadataResult m = readOk(fixturePath(f));
        EXPECT_FALSE(m.title || m.artist || m.album || m.coverUrl || m.lyrics) << f;
    }
}

// The sorting tags of every container, against what an independent reader
// (mutagen, in make_fixtures.py) reads back from the same files.
TEST(Metadata, SortingTagsMatchAnIndependentReader) {
    // An object keyed by fixture file name, each entry holding the values expected for that file.
    const auto table = nlohmann::json::parse(readFile(fixturePath("details.json")));
    // A lower bound, so that a table that came out empty or short can't pass by checking little or
    // nothing.
    ASSERT_GE(table.size(), 9u);
    // A JSON null means the tag is absent and becomes an empty optional, which is not equal to an
    // empty string.
    const auto text = [](const nlohmann::json& v) {
        return v.is_null() ? std::optional<std::string>() : v.get<std::string>();
    };
    const auto number = [](const nlohmann::json& v) { return v.is_null() ? std::optional<int>() : v.get<int>(); };
    for (const auto& [file, expected] : table.items()) {
        // Unlike readMetadata, this call also gives the sorting details compared below.
        auto read = readFileTags(fixturePath(file));
        ASSERT_TRUE(read.ok()) << file << ": " << read.error();
        const TrackDetails& d = read.value().details;
        // The entry is const, so every key read here must exist in the table, with null for an
        // absent value.
        EXPECT_EQ(d.albumArtist, text(expected["albumArtist"])) << file;
        // Lists have no null form: a file without artists needs an empty array in the table, since
        // converting null to a vector throws. The order of the names counts too.
        EXPECT_EQ(d.artists, expected["artists"].get<std::vector<std::string>>()) << file;
        EXPECT_EQ(d.trackNumber, number(expected["trackNumber"])) << file;
        EXPECT_EQ(d.trackTotal, number(expected["trackTotal"])) << file;
        EXPECT_EQ(d.discNumber, number(expected["discNumber"])) << file;
        EXPECT_EQ(d.discTotal, number(expected["discTotal"])) << file;
        // The year is compared as text, while the track and disc numbers are compared as integers.
        EXPECT_EQ(d.year, text(expected["year"])) << file;
        EXPECT_EQ(d.genres, expected["genres"].get<std::vector<std::string>>()) << file;
        EXPECT_EQ(d.composer, text(expected["composer"])) << file;
    }
}

// The lead artist stays what it was (the first artist frame's text); the
// list is beside it.
TEST(Metadata, ArtistListLeavesTheArtistAsItWas) {
    auto read = readFileTags(fixturePath("details.flac"));
    ASSERT_TRUE(read.ok());
    // Only the first of the two names, not both joined into one string.
    EXPECT_EQ(read.value().artist, "Ada");
    EXPECT_EQ(read.value().details.artists, (std::vector<std::string>{"Ada", "בן"}));
}

TEST(Metadata, FlacFallsBackToAnId3TagInFront) {
    TempDir dir;
    // tone.flac reads as untagged in the native tags test above, so the artist found here can only
    // come from this tag.
    const std::string tag = id3::tag(3, {id3::frame(3, "TPE1", id3::text(id3::Latin1, "Front Artist"))});
    // The tag comes before the FLAC stream's own marker, so the reader has to get past it to
    // recognise the file.
    writeFile(dir / "front.flac", tag + readFile(fixturePath("tone.flac")));
    const MetadataResult m = readOk(dir / "front.flac");
    EXPECT_EQ(m.artist, "Front Artist");
    EXPECT_FALSE(m.title);
}

TEST(Metadata, MissingFile) {
    TempDir dir;
    // The directory is new and nothing is written to it, so the file can't exist.
    const auto result = readMetadata(dir / "nope.mp3");
    ASSERT_FALSE(result.ok());
    // The exact wording is checked, so changing the message means changing this test.
    EXPECT_EQ(result.error(), "File not found");
}

// A leading ID3v2 tag is read whatever the format behind it or the file's extension.
TEST(Metadata, AnyFileThatBeginsWithATagIsReadFromIt) {
    TempDir dir;
    const std::string tag = id3::tag(4, {id3::frame(4, "TIT2", id3::text(id3::Utf8, "Leading"))});
    for (const char* f : {"tone.wav", "vorbis.ogg", "adts.aac"}) {
        // The fixture's extension is kept, so it still points to a format other than MP3 while the
        // content starts with the tag.
        const std::string path = dir / (std::string("lead-") + f);
        writeFile(path, tag + readFile(fixturePath(f)));
        EXPECT_EQ(readOk(path).title, "Leading") << f;
    }
}

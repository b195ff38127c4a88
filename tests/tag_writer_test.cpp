// The tag writer: only the given items change, frame order and other frames
// are kept, audio bytes are untouched, and other containers get their own tags.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/unsynchronizedlyricsframe.h>

#ifndef _WIN32
#include <fcntl.h>
#endif

#include <filesystem>

#include "commands/atomic_file.h"
#include "commands/audio_length.h"
#include "commands/metadata.h"
#include "commands/tag_writer.h"
#include "commands/text.h"
#include "support.h"

using namespace tunova::commands;
using namespace tunova::test;

namespace {

// The tests compare these bytes and do not decode them as an image.
const std::string kCover = "\xFF\xD8\xFF\xE0new-cover-bytes\xFF\xD9";
std::string b64(const std::string& s) { return base64Encode(s.data(), s.size()); }

// Frame ids of the file's ID3v2 tag, in order, and the tag's major version.
struct TagView {
    // Stays 0 when the file has no ID3v2 tag.
    int version = 0;
    std::vector<std::string> ids;
};
// Reads the tag with TagLib directly, not with readMetadata(), so frame order and version are
// checked apart from the program's own reader. The false argument skips the audio properties,
// which are not needed here.
TagView viewTag(const std::string& path) {
    TagLib::MPEG::File file(path.c_str(), false);
    TagView view;
    if (!file.hasID3v2Tag()) return view;
    view.version = static_cast<int>(file.ID3v2Tag()->header()->majorVersion());
    // A frame id is four bytes that need not end in NUL, so the length is given.
    for (const auto* f : file.ID3v2Tag()->frameList()) view.ids.push_back(std::string(f->frameID().data(), 4));
    return view;
}

// A failed read is recorded and an empty result returned, so the calling test goes on and its
// comparisons show what is missing.
MetadataResult readBack(const std::string& path) {
    auto r = readMetadata(path);
    EXPECT_TRUE(r.ok());
    return r.ok() ? r.value() : MetadataResult{};
}

// Any tag the fixture had is dropped first, so the file holds exactly the given tag and the audio.
// An empty tag makes an untagged file.
std::string writeMp3(const TempDir& dir, const std::string& name, const std::string& tag) {
    const std::string path = dir / name;
    writeFile(path, tag + mpegAudioOnly());
    return path;
}

// The file's bytes after its leading ID3v2 tag.
std::string afterTag(const std::string& path) {
    const std::string bytes = readFile(path);
    // An untagged file comes back whole, so the result can be compared with mpegAudioOnly()
    // whether or not a tag was written.
    return bytes.substr(id3::tagSize(bytes));
}

// A v2.3 tag with nine frames. Lyrics and pictures appear twice, to show whether a write replaces
// one frame or all of a kind. TRCK and TCON have no counterpart among the items the tests write,
// so they must survive each write in their relative order.
const std::string kExistingTag = id3::tag(
    3,
    {id3::frame(3, "TIT2", id3::text(id3::Latin1, "Old Title")), id3::frame(3, "TRCK", id3::text(id3::Latin1, "7")),
     id3::frame(3, "TPE1", id3::text(id3::Latin1, "Old Artist")),
     id3::frame(3, "TALB", id3::text(id3::Latin1, "Old Album")),
     id3::frame(3, "USLT", id3::lyrics(id3::Latin1, "eng", "", "old lyrics")),
     id3::frame(3, "USLT", id3::lyrics(id3::Latin1, "deu", "x", "alte")),
     id3::frame(3, "APIC", id3::picture("image/png", 3, "front", "\x89PNG-front")),
     id3::frame(3, "APIC", id3::picture("image/png", 4, "back", "\x89PNG-back")),
     id3::frame(3, "TCON", id3::text(id3::Latin1, "Jazz"))},
    64);

}  // namespace

TEST(TagWriter, OnlyGivenItemsChangeAndMoveToTheEnd) {
    TempDir dir;
    struct Case {
        std::string label;
        Mp3Tags tags;
        std::vector<std::string> ids;  // resulting frame order
        MetadataResult expected;
    };
    // Both pictures are in the tag, but the reader is expected to give the one of type 3 and not
    // the one of type 4.
    const std::string oldCover = "data:image/png;base64," + b64("\x89PNG-front");
    // The tag items stand in the order title, artist, album, lyrics, cover as base64, cover MIME
    // type. An empty {} means the item is absent and its frames stay, while "" is a given value:
    // it removes both old USLT frames and adds an empty one. A replaced item loses its old place,
    // so in the first case TIT2 goes from the front to the end. The last case passes a data URL
    // where plain base64 is expected, so the old pictures stay while the title is still written.
    const Case cases[] = {
        {"title only",
         {"New Title", {}, {}, {}, {}, {}},
         {"TRCK", "TPE1", "TALB", "USLT", "USLT", "APIC", "APIC", "TCON", "TIT2"},
         {"New Title", "Old Artist", "Old Album", oldCover, "old lyrics"}},
        {"null or absent items leave everything",
         {},
         {"TIT2", "TRCK", "TPE1", "TALB", "USLT", "USLT", "APIC", "APIC", "TCON"},
         {"Old Title", "Old Artist", "Old Album", oldCover, "old lyrics"}},
        {"artist and album in order",
         {{}, "A2", "B2", {}, {}, {}},
         {"TIT2", "TRCK", "USLT", "USLT", "APIC", "APIC", "TCON", "TPE1", "TALB"},
         {"Old Title", "A2", "B2", oldCover, "old lyrics"}},
        {"empty lyrics replace every lyrics frame",
         {{}, {}, {}, "", {}, {}},
         {"TIT2", "TRCK", "TPE1", "TALB", "APIC", "APIC", "TCON", "USLT"},
         {"Old Title", "Old Artist", "Old Album", oldCover, ""}},
        {"a new cover replaces both pictures, JPEG by default",
         {{}, {}, {}, {}, b64(kCover), {}},
         {"TIT2", "TRCK", "TPE1", "TALB", "USLT", "USLT", "TCON", "APIC"},
         {"Old Title", "Old Artist", "Old Album", "data:image/jpeg;base64," + b64(kCover), "old lyrics"}},
        {"cover with its MIME type",
         {{}, {}, {}, {}, b64(kCover), "image/webp"},
         {"TIT2", "TRCK", "TPE1", "TALB", "USLT", "USLT", "TCON", "APIC"},
         {"Old Title", "Old Artist", "Old Album", "data:image/webp;base64," + b64(kCover), "old lyrics"}},
        {"undecodable cover is ignored, the rest written",
         {"T3", {}, {}, {}, "data:image/png;base64,AAAA", "image/png"},
         {"TRCK", "TPE1", "TALB", "USLT", "USLT", "APIC", "APIC", "TCON", "TIT2"},
         {"T3", "Old Artist", "Old Album", oldCover, "old lyrics"}},
    };
    int i = 0;
    for (const auto& c : cases) {
        // Each case starts from a fresh file, so no result depends on an earlier case.
        const std::string path = writeMp3(dir, "case" + std::to_string(i++) + ".mp3", kExistingTag);
        const auto result = writeTags(path, c.tags);
        ASSERT_TRUE(result.ok()) << c.label << ": " << result.error();
        const TagView view = viewTag(path);
        // Holds for the case without items too: the v2.3 tag is written back as v2.4 even when
        // nothing in it was asked to change.
        EXPECT_EQ(view.version, 4) << c.label;
        EXPECT_EQ(view.ids, c.ids) << c.label;
        const MetadataResult m = readBack(path);
        EXPECT_EQ(m.title, c.expected.title) << c.label;
        EXPECT_EQ(m.artist, c.expected.artist) << c.label;
        EXPECT_EQ(m.album, c.expected.album) << c.label;
        EXPECT_EQ(m.coverUrl, c.expected.coverUrl) << c.label;
        EXPECT_EQ(m.lyrics, c.expected.lyrics) << c.label;
        // The tag's length may change, so the audio is compared from the end of the tag and not at
        // a fixed offset.
        EXPECT_EQ(afterTag(path), mpegAudioOnly()) << c.label;
    }
}

TEST(TagWriter, WrittenFramesCarryTheDocumentedFields) {
    TempDir dir;
    const std::string path = writeMp3(dir, "a.mp3", "");
    ASSERT_TRUE(writeTags(path, {"T", {}, {}, "words", b64(kCover), "image/png"}).ok());
    // Opened only after the write. The frames looked at below belong to this object's tag, so it
    // must outlive the pointers to them.
    TagLib::MPEG::File file(path.c_str(), false);
    ASSERT_TRUE(file.hasID3v2Tag());
    EXPECT_FALSE(file.ID3v2Tag()->header()->unsynchronisation());
    const auto& lyrics = file.ID3v2Tag()->frameListMap()["USLT"];
    ASSERT_EQ(lyrics.size(), 1u);
    const auto* uslt = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(lyrics.front());
    EXPECT_EQ(uslt->language(), TagLib::ByteVector("eng"));
    EXPECT_TRUE(uslt->description().isEmpty());
    const auto& pictures = file.ID3v2Tag()->frameListMap()["APIC"];
    ASSERT_EQ(pictures.size(), 1u);
    const auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(pictures.front());
    EXPECT_EQ(apic->type(), TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    EXPECT_EQ(apic->description(), "Front Cover");
    EXPECT_EQ(apic->mimeType(), "image/png");
    // Built with an explicit size, since picture data may hold zero bytes. The frame must contain
    // the decoded bytes, not the base64 text that was passed in.
    EXPECT_EQ(std::string(apic->picture().data(), apic->picture().size()), kCover);
}

TEST(TagWriter, UntaggedFileGetsATagAndKeepsItsAudio) {
    TempDir dir;
    const std::string path = writeMp3(dir, "bare.mp3", "");
    ASSERT_TRUE(writeTags(path, {"Only", {}, {}, {}, {}, {}}).ok());
    EXPECT_EQ(viewTag(path).ids, (std::vector<std::string>{"TIT2"}));
    EXPECT_EQ(afterTag(path), mpegAudioOnly());
    // The length in seconds must still match the generator's table, so the new tag is not counted
    // as audio.
    EXPECT_NEAR(readAudioLength(path), fixtureLength("cbr.mp3"), 0.1);
}

TEST(TagWriter, OtherContainersGetTheirOwnTags) {
    TempDir dir;
    // The MIME type is left out, which is why each container is expected to report image/jpeg
    // below.
    const Mp3Tags tags{"Nat Title", "Nat Artist", "Nat Album", "nat lyrics", b64(kCover), {}};
    // Each file with the fixture whose length it has.
    const std::pair<const char*, const char*> files[] = {{"tone.wav", "tone.wav"},     {"tone.aiff", "tone.aiff"},
                                                         {"tagged.flac", "tone.flac"}, {"tone.flac", "tone.flac"},
                                                         {"vorbis.ogg", "vorbis.ogg"}, {"tagged-opus.ogg", "opus.ogg"},
                                                         {"aac.m4a", "aac.m4a"},       {"tagged.m4a", "aac.m4a"}};
    for (const auto& [f, lengthOf] : files) {
        // Works on a copy, so the shared fixtures stay as they were for other tests.
        const std::string path = copyFixture(f, dir);
        ASSERT_TRUE(writeTags(path, tags).ok()) << f;
        const MetadataResult m = readBack(path);
        EXPECT_EQ(m.title, "Nat Title") << f;
        EXPECT_EQ(m.artist, "Nat Artist") << f;
        EXPECT_EQ(m.album, "Nat Album") << f;
        EXPECT_EQ(m.lyrics, "nat lyrics") << f;
        EXPECT_EQ(m.coverUrl, "data:image/jpeg;base64," + b64(kCover)) << f;
        // No ID3 tag was put in front of the container, and it still plays as long.
        EXPECT_NE(readFile(path).substr(0, 3), "ID3") << f;
        EXPECT_NEAR(readAudioLength(path), fixtureLength(lengthOf), 0.1) << f;
    }
}

TEST(TagWriter, WavKeepsItsSampleBytes) {
    TempDir dir;
    const std::string path = copyFixture("tone.wav", dir);
    const std::string before = readFile(path);
    // The fixture is a plain RIFF file: "fmt " then "data" right after the header.
    const auto dataAt = before.find("data");
    ASSERT_NE(dataAt, std::string::npos);
    // Runs from the chunk's name to the end of the file, so it takes in the chunk's size field as
    // well as the samples.
    const std::string samples = before.substr(dataAt);
    ASSERT_TRUE(writeTags(path, {"W", {}, {}, {}, {}, {}}).ok());
    // Searches instead of comparing at a fixed offset, so the chunk may move or have others after
    // it as long as its bytes are the same.
    EXPECT_NE(readFile(path).find(samples), std::string::npos);
    EXPECT_EQ(readBack(path).title, "W");
}

TEST(TagWriter, FailuresLeaveTheFileUntouched) {
    TempDir dir;
    const auto missing = writeTags(dir / "none.mp3", {"x", {}, {}, {}, {}, {}});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "File not found");
    // A failed write must not leave a new file under the missing name.
    EXPECT_FALSE(std::filesystem::exists(dir / "none.mp3"));

#ifndef _WIN32
    // Root is not held back by mode bits, so neither refusal below would happen for it.
    if (::geteuid() != 0) {
        const std::string path = writeMp3(dir, "ro.mp3", kExistingTag);
        const std::string before = readFile(path);
        ::chmod(path.c_str(), 0444);
        const auto denied = writeTags(path, {"x", {}, {}, {}, {}, {}});
        ASSERT_FALSE(denied.ok());
        // Replacing a file by renaming needs write access to the folder only, and this folder is
        // writable. The refusal therefore has to come from the mode of the file itself.
        EXPECT_EQ(denied.error(), "Permission denied (os error 13)");
        EXPECT_EQ(readFile(path), before);

        // A folder that takes no new files: the temporary copy cannot be
        // made, so nothing is written and the file stays as it was.
        const std::string lockedDir = dir / "locked";
        makeDirs(lockedDir);
        // The song has to be in place before the folder is locked, because 0555 allows no new
        // entries.
        const std::string inLocked = writeMp3(dir, "locked/song.mp3", kExistingTag);
        ::chmod(lockedDir.c_str(), 0555);
        const auto noRoom = writeTags(inLocked, {"x", {}, {}, {}, {}, {}});
        ::chmod(lockedDir.c_str(), 0755);
        // Asserted only after the folder has its write access back, as a failing ASSERT would
        // leave the test with the folder locked.
        ASSERT_FALSE(noRoom.ok());
        EXPECT_EQ(noRoom.error(), "Permission denied (os error 13)");
        // The bytes in before come from ro.mp3, but both files were made from the same tag and
        // audio, so they serve for this one too.
        EXPECT_EQ(readFile(inLocked), before);
    }
#endif
}

#ifndef _WIN32
// POSIX links, pipes, modes and names that are bytes; windows_path_test.cpp
// has the Windows counterparts.
TEST(TagWriter, KeepsPermissionsAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string path = writeMp3(dir, "perm.mp3", kExistingTag);
    // 0604 is an unusual mode, unlikely to match what a newly created file gets by default, so
    // finding it afterwards shows that it was carried over.
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    ASSERT_TRUE(writeTags(path, {"x", {}, {}, {}, {}, {}}).ok());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // st_mode also holds the file type, which the mask removes.
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++entries;
    // The iterator leaves out the dot entries, so the song alone counts as 1 and a leftover
    // temporary file would make it 2.
    EXPECT_EQ(entries, 1u);
}
#endif

TEST(TagWriter, Id3v23BecomesV24WithTheSameOtherFrames) {
    TempDir dir;
    // The COMM payload is given its length of 14 because it contains NULs: encoding byte, "eng",
    // an empty description's NUL and nine characters of text. Without the length the string would
    // end at its first byte.
    const std::string path = writeMp3(dir, "v23.mp3",
                                      id3::tag(3, {id3::frame(3, "TRCK", id3::text(id3::Latin1, "3/9")),
                                                   id3::frame(3, "COMM", std::string("\0eng\0a comment", 14)),
                                                   id3::frame(3, "TCON", id3::text(id3::Latin1, "Rock"))}));
    ASSERT_TRUE(writeTags(path, {"New", {}, {}, {}, {}, {}}).ok());
    const TagView view = viewTag(path);
    EXPECT_EQ(view.version, 4);
    // The file had no title, so nothing is removed and TIT2 simply follows the three old frames.
    EXPECT_EQ(view.ids, (std::vector<std::string>{"TRCK", "COMM", "TCON", "TIT2"}));
    TagLib::MPEG::File file(path.c_str(), false);
    EXPECT_EQ(file.ID3v2Tag()->frameListMap()["TRCK"].front()->toString(), "3/9");
    EXPECT_EQ(file.ID3v2Tag()->comment(), "a comment");
}

// A track that plays while its tags are written: the player's open file keeps
// the content it had (the new file takes the name, the old one is not
// overwritten), and the observer hears of the replacement while the path
// still holds the old content, so the shell can keep it for later requests.
#ifndef _WIN32
// POSIX links, pipes, modes and names that are bytes; windows_path_test.cpp
// has the Windows counterparts.
TEST(TagWriter, AnOpenReaderKeepsTheOldContentAndTheObserverHearsFirst) {
    TempDir dir;
    const std::string path = writeMp3(dir, "playing.mp3", kExistingTag);
    const std::string before = readFile(path);
    // Opened before the write, so the descriptor refers to the old file whatever the path names
    // later.
    const int reader = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    std::vector<std::string> seen;
    // Reads the file during the call, so seen records what the path held at that moment. A call
    // for some other path shows up as text that cannot match.
    setReplaceObserver([&](const std::string& p) { seen.push_back(p == path ? readFile(p) : "another path: " + p); });
    // The long title and 5000-byte cover need far more room than the tag's 64 bytes of padding, so
    // the new tag cannot fit in the old one's place.
    const auto written =
        writeTags(path, {"A much longer title than before", {}, {}, {}, b64(std::string(5000, 'p')), {}});
    // Cleared before the first ASSERT, because the observer refers to locals of this test and must
    // not outlive them if the test ends early.
    setReplaceObserver({});
    ASSERT_TRUE(written.ok());
    // One entry equal to the old bytes means the observer was called exactly once, before the new
    // file took the name.
    EXPECT_EQ(seen, std::vector<std::string>{before});
    EXPECT_NE(readFile(path), before);
    // Ten bytes more than the old content, so that a file that had grown would give a larger count
    // instead of being cut to the expected length.
    std::string kept(before.size() + 10, '\0');
    // Reads through the descriptor from offset 0, not through the path, which names the new file
    // by now.
    const auto n = ::pread(reader, kept.data(), kept.size(), 0);
    ::close(reader);
    ASSERT_EQ(n, static_cast<ssize_t>(before.size()));
    kept.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(kept, before);
}
#endif

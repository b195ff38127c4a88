#pragma once
// Helpers for the host tests: scoped temporary folders, the audio fixtures
// made at test time (make_fixtures.py), and ID3v2 tags built byte by byte.

#include <cstdint>
#include <string>
#include <vector>

namespace tunova::test {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // Joined with the system's separator, as the commands join paths.
#ifdef _WIN32
    std::string operator/(const std::string& relative) const { return path_ + "\\" + relative; }
#else
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }
#endif

private:
    std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
void makeDirs(const std::string& path);
// Sets the file's modification time (nanoseconds since the epoch, as
// platform::fileStatus gives it), leaving its access time.
void setModifiedNs(const std::string& path, std::int64_t ns);

// The folder holding the generated audio fixtures (made on first use).
const std::string& fixtureDir();
std::string fixturePath(const std::string& name);
// The fixture's exact length in seconds, from the generator's table.
double fixtureLength(const std::string& name);
// Copies a fixture into `dir` under `newName` (the fixture's own name when
// empty) and returns the new path.
std::string copyFixture(const std::string& name, const TempDir& dir, const std::string& newName = {});

void copyFixtureTo(const std::string& name, const std::string& target);

// The bytes of the fixture's MPEG audio with any leading ID3v2 tag removed.
std::string mpegAudioOnly();

// ---- ID3v2 built by hand, so the reader is tested against bytes we control.
namespace id3 {
// Encodings as the ID3v2 text-encoding byte.
enum Encoding : std::uint8_t { Latin1 = 0, Utf16Bom = 1, Utf16BE = 2, Utf8 = 3 };

// A frame with a raw payload. `version` is 2, 3 or 4 (v2.2 uses three-letter ids).
std::string frame(int version, const std::string& id, const std::string& payload);
// Payloads of the frame kinds the commands touch.
std::string text(Encoding encoding, const std::string& encodedText);
std::string lyrics(Encoding encoding, const std::string& language, const std::string& description,
                   const std::string& encodedText);
std::string picture(const std::string& mime, std::uint8_t type, const std::string& description,
                    const std::string& data);
// A whole tag: header plus frames plus `padding` zero bytes.
std::string tag(int version, const std::vector<std::string>& frames, std::size_t padding = 0);
// Total size (header included) of the ID3v2 tag that starts `bytes`, or 0.
std::size_t tagSize(const std::string& bytes);
}  // namespace id3

// A RIFF/WAVE file with an "id3 " chunk holding `tag` appended.
std::string wavWithId3Chunk(const std::string& wav, const std::string& tag);
// An AIFF (FORM) file with an "ID3 " chunk holding `tag` appended.
std::string aiffWithId3Chunk(const std::string& aiff, const std::string& tag);

#ifdef _WIN32
// Whether the tests run under Wine rather than Windows (Wine's ntdll exports
// wine_get_version). Only for skipping what Wine itself cannot do.
bool underWine();
#endif

// Runs a program (looked up on PATH) with arguments, no shell; returns its
// exit status.
int run(const std::vector<std::string>& argv);

}  // namespace tunova::test

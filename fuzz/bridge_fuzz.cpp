// The bridge's argument decoding: a command's name and the JSON text of its
// named arguments, exactly as the page sends them, through the one dispatch
// entry point. Arguments that decode run the real command, inside a scratch
// folder set up afresh for every input (a tagged track, its lyrics, a text
// file and a small music folder), so decoding, the commands and the JSON
// records they answer with are all on the path.
//
// Input: the command's name, a newline, then the arguments' JSON text.
//
// Properties, besides no crash or sanitizer report: dispatch never throws
// (it is noexcept, so a stray exception would end the process); a success is
// valid JSON and a failure a non-empty error text; scan progress never counts
// more tracks than files.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "bridge/dispatch.h"
#include "support.h"

namespace {

using Json = nlohmann::ordered_json;
using tunova::fuzz::writeScratchFile;

// The two commands that hand a folder or an address to the desktop would
// start a program for every input, so they are left out; they decode their
// one string argument with the same code as the others.
const std::set<std::string_view, std::less<>> kLaunching = {"show_item_in_folder", "open_external_url"};

// A path the fuzzer may hand a command: a plain name, which resolves inside
// the scratch folder (the working folder while the command runs). Without a
// separator there is no way out of it, so no input can read, write or scan
// the machine's own files. A NUL may occur (commands must refuse such paths),
// but what the system would see, the part before it, must be such a name too.
bool confined(const Json& value) {
    if (!value.is_string()) return true;  // refused by the decoding before anything runs
    const auto& path = value.get_ref<const std::string&>();
    const std::string_view seen = std::string_view(path).substr(0, path.find('\0'));
    return !seen.empty() && seen != "." && seen != ".." && path.find('/') == std::string::npos;
}

// Whether the arguments could make a command reach outside the scratch
// folder. Parsed with the same JSON reader and type as the bridge, so both
// see the same value for a key that occurs twice.
bool escapes(std::string_view argsJson) {
    const auto args = Json::parse(argsJson.empty() ? std::string_view("{}") : argsJson, nullptr, false);
    if (!args.is_object()) return false;  // refused by the decoding
    for (const char* key : {"filePath", "dirPath"}) {
        const auto it = args.find(key);
        if (it != args.end() && !confined(*it)) return true;
    }
    return false;
}

// An ID3v2.3 tag with a title frame, then one silent MPEG-1 Layer III frame:
// enough for the tag reader and writer to take the file as an MP3.
std::string taggedTrack() {
    const std::string title = std::string("\x00", 1) + "Seed";  // encoding ISO-8859-1, text
    std::string frame = "TIT2";
    frame += std::string("\x00\x00\x00", 3) + static_cast<char>(title.size());  // frame size
    frame += std::string("\x00\x00", 2) + title;                                // flags, body
    std::string tag = "ID3";
    tag += std::string("\x03\x00\x00", 3);                                    // v2.3, no flags
    tag += std::string("\x00\x00\x00", 3) + static_cast<char>(frame.size());  // syncsafe size
    tag += frame;
    std::string audio = "\xFF\xFB\x90\x64";  // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz
    audio.resize(417, '\0');                 // that frame's length in bytes
    return tag + audio;
}

void setUpScratch() {
    static const std::string track = taggedTrack();
    tunova::fuzz::clearScratchDir();
    writeScratchFile("track.mp3", track);
    writeScratchFile("track.lrc", "[00:01.00]Seed\n");
    writeScratchFile("notes.txt", "notes\n");
    const std::string music = tunova::fuzz::scratchDir() + "/music";
    FUZZ_CHECK(::mkdir(music.c_str(), 0700) == 0);
    writeScratchFile("music/one.mp3", track);
    writeScratchFile("music/two.txt", "not audio");
}

// Makes the scratch folder the working folder for the guard's lifetime, so
// relative paths in the arguments resolve inside it, and then returns to the
// one before: libFuzzer reads and writes its own files relative to that.
class InScratchDir {
public:
    InScratchDir() : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        FUZZ_CHECK(previous_ >= 0 && ::chdir(tunova::fuzz::scratchDir().c_str()) == 0);
    }
    ~InScratchDir() {
        FUZZ_CHECK(::fchdir(previous_) == 0);
        ::close(previous_);
    }
    InScratchDir(const InScratchDir&) = delete;
    InScratchDir& operator=(const InScratchDir&) = delete;

private:
    int previous_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    if (newline == std::string_view::npos) return -1;
    const std::string_view command = input.substr(0, newline);
    const std::string_view args = input.substr(newline + 1);
    if (kLaunching.count(command) || escapes(args)) return -1;

    setUpScratch();
    const InScratchDir inScratch;
    const auto progress = [](const tunova::bridge::ScanProgress& p) { FUZZ_CHECK(p.tracksFound <= p.filesSeen); };
    const auto outcome = tunova::bridge::dispatch(command, args, progress);
    if (outcome.ok)
        FUZZ_CHECK(!Json::parse(outcome.text, nullptr, false).is_discarded());
    else
        FUZZ_CHECK(!outcome.text.empty());
    return 0;
}

// The metadata reader behind "parse_metadata_native", and the lyrics reader
// behind "read_embedded_lyrics", fed arbitrary file content and called through
// the bridge exactly as the page calls them, so the sniffing, every tag reader
// and the JSON records are all on the path.
//
// Properties: nothing crashes or trips a sanitizer; a metadata success is a
// JSON object whose five items are each a string or null, a lyrics success a
// string or null.

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/dispatch.h"
#include "support.h"

using tunova::fuzz::scratchDir;
using tunova::fuzz::writeScratchFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The name's extension only matters for content the sniffer does not
    // recognise; ".mp3" is what most such files are called.
    static const std::string args = nlohmann::json{{"filePath", scratchDir() + "/track.mp3"}}.dump();
    writeScratchFile("track.mp3", data, size);

    const auto lyrics = tunova::bridge::dispatch("read_embedded_lyrics", args);
    if (lyrics.ok) {
        const auto text = nlohmann::json::parse(lyrics.text, nullptr, false);
        FUZZ_CHECK(text.is_null() || text.is_string());
    }

    const auto outcome = tunova::bridge::dispatch("parse_metadata_native", args);
    if (!outcome.ok) return 0;

    const auto result = nlohmann::json::parse(outcome.text, nullptr, false);
    FUZZ_CHECK(result.is_object());
    for (const char* key : {"title", "artist", "album", "coverUrl", "lyrics"}) {
        const auto it = result.find(key);
        FUZZ_CHECK(it != result.end());
        FUZZ_CHECK(it->is_null() || it->is_string());
    }
    return 0;
}

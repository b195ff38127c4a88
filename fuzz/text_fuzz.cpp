// Text and lyrics reading ("read_text_file", "read_lrc_file") and the text
// helpers the commands build on: UTF-8 checking and repair, lower-casing,
// Base64 and the path rules.
//
// Properties, besides no crash or sanitizer report: a text file reads back
// exactly when it is valid UTF-8, byte for byte, and lyrics in any encoding
// come back as valid UTF-8 (valid UTF-8 unchanged); repaired text is valid UTF-8 and
// valid text comes through repair unchanged; lower-casing keeps text valid,
// and where it only lower-cases ASCII letters ICU's full mapping agrees;
// Base64 round-trips, and the strict decoder accepts only the canonical form;
// a file name with an extension is its stem, a dot and that extension.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <unicode/bytestream.h>
#include <unicode/casemap.h>

#include "commands/text.h"
#include "commands/text_files.h"
#include "support.h"

using tunova::fuzz::scratchDir;
using tunova::fuzz::writeScratchFile;
namespace cmd = tunova::commands;

namespace {

void checkRead(const cmd::Result<std::string>& read, std::string_view content, bool valid) {
    FUZZ_CHECK(read.ok() == valid);
    if (read.ok()) FUZZ_CHECK(read.value() == content);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool valid = cmd::isValidUtf8(text);

    checkRead(cmd::readTextFile(writeScratchFile("playlist.m3u8", text)), text, valid);
    // Lyrics read in any encoding: always valid UTF-8, and valid UTF-8 as it was.
    writeScratchFile("track.lrc", text);
    const auto lyrics = cmd::readLrcFile(scratchDir() + "/track.mp3");
    FUZZ_CHECK(lyrics.ok() && cmd::isValidUtf8(lyrics.value()));
    if (valid) FUZZ_CHECK(lyrics.value() == text);

    const std::string repaired = cmd::toUtf8Lossy(text);
    FUZZ_CHECK(cmd::isValidUtf8(repaired));
    if (valid) {
        FUZZ_CHECK(repaired == text);
        FUZZ_CHECK(cmd::isValidUtf8(cmd::unicodeLower(text)));
    }
    // Where only ASCII letters are said to change, ICU's full mapping agrees.
    if (cmd::lowersAsAscii(text)) {
        FUZZ_CHECK(valid);
        std::string full;
        icu::StringByteSink<std::string> sink(&full);
        UErrorCode status = U_ZERO_ERROR;
        icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink,
                                  nullptr, status);
        FUZZ_CHECK(U_SUCCESS(status) && cmd::unicodeLower(text) == full);
    }

    const auto roundTrip = cmd::base64Decode(cmd::base64Encode(data, size));
    FUZZ_CHECK(roundTrip &&
               std::string_view(reinterpret_cast<const char*>(roundTrip->data()), roundTrip->size()) == text);
    if (const auto decoded = cmd::base64Decode(text))
        FUZZ_CHECK(cmd::base64Encode(decoded->data(), decoded->size()) == text);

    const auto name = cmd::pathFileName(text);
    const auto stem = cmd::pathFileStem(text);
    const auto extension = cmd::pathExtension(text);
    FUZZ_CHECK(name.has_value() == stem.has_value());
    if (extension) FUZZ_CHECK(name && *name == *stem + "." + *extension);
    if (!extension && name) FUZZ_CHECK(*name == *stem);
    (void)cmd::pathParent(text);
    (void)cmd::lrcPathFor(std::string(text));
    return 0;
}

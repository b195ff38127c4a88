/*
 * Carries paths that are not valid UTF-8 through text and back. pathToText turns each invalid byte
 * into one three-byte character, pathFromText reverses that and checks its result by encoding it
 * again, and nativePathFromText adds a look at the disk for text that decoding changes.
 */
#include "path_text.h"

#include "platform.h"
#include "text.h"

namespace tunova::commands {

namespace {

constexpr unsigned kEscapeBase = 0xEF00;

// Byte 0xE9 gives U+EFE9, written EE BF A9. Bytes 0x80 to 0xBF get BE in the middle, higher ones
// BF, the bit pathFromText reads back.
void appendEscaped(std::string& out, unsigned char byte) {
    const unsigned cp = kEscapeBase + byte;
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
}

}  // namespace

std::string pathToText(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 16);
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t valid = utf8SequenceLength(bytes.substr(i));
        if (valid > 0) {
            out.append(bytes.substr(i, valid));
            i += valid;
        } else {
            // The same span that toUtf8Lossy replaces by one U+FFFD, byte by byte.
            const std::size_t invalid = invalidUtf8PrefixLength(bytes.substr(i));
            for (std::size_t k = 0; k < invalid; ++k) appendEscaped(out, static_cast<unsigned char>(bytes[i + k]));
            i += invalid;
        }
    }
    return out;
}

// Encoding the result again catches text that only looks escaped: EE BF 83 EE BE A9 decodes to C3
// A9, which is valid UTF-8 and needs no escape, so the text comes back unchanged.
std::string pathFromText(std::string_view text) {
    // U+EF80..U+EFFF in UTF-8: EE, BE or BF, then a continuation byte.
    if (text.find('\xEE') == std::string_view::npos) return std::string(text);
    std::string bytes;
    bytes.reserve(text.size());
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 == 0xEE && i + 2 < text.size()) {
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            const auto b2 = static_cast<unsigned char>(text[i + 2]);
            if ((b1 == 0xBE || b1 == 0xBF) && (b2 & 0xC0) == 0x80) {
                bytes += static_cast<char>(0x80 | ((b1 & 1) << 6) | (b2 & 0x3F));
                i += 2;
                escaped = true;
                continue;
            }
        }
        bytes += text[i];
    }
    if (!escaped) return std::string(text);
    // Only bytes that were invalid where they stood can have been escaped.
    if (pathToText(bytes) != text) return std::string(text);
    return bytes;
}

std::optional<std::string> nativePathFromText(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    std::string bytes = pathFromText(text);
    // Only text that decoding changed costs a disk lookup; with false, a link counts by its own
    // name even when its target is missing.
    if (bytes.size() != text.size() || bytes != text) {
        if (platform::fileStatus(std::string(text), false)) return std::string(text);
    }
    return bytes;
}

}  // namespace tunova::commands

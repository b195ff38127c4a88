#include "text.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <array>

#include "result.h"

namespace tunova::commands {

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 when the
// bytes there do not form one. Follows the table of well-formed byte sequences
// in the Unicode standard.
std::size_t validSequenceLength(std::string_view s) noexcept {
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return 1;
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < need + 1) return 0;
    const auto b1 = static_cast<unsigned char>(s[1]);
    if (b1 < lo || b1 > hi) return 0;
    for (std::size_t i = 2; i <= need; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80 || b > 0xBF) return 0;
    }
    return need + 1;
}

// How many bytes of an invalid sequence at the start of `s` one U+FFFD stands
// for: the longest prefix that could still have become a valid sequence.
std::size_t invalidPrefixLength(std::string_view s) noexcept {
    const auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        need = 1;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else
        return 1;
    std::size_t i = 1;
    for (; i <= need && i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        const unsigned char l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
        if (b < l || b > h) break;
    }
    return i;
}

}  // namespace

std::size_t utf8SequenceLength(std::string_view s) noexcept { return s.empty() ? 0 : validSequenceLength(s); }
std::size_t invalidUtf8PrefixLength(std::string_view s) noexcept { return s.empty() ? 0 : invalidPrefixLength(s); }

bool isValidUtf8(std::string_view bytes) noexcept {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Runs of ASCII are the common case; skip them quickly.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = validSequenceLength(bytes.substr(i));
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string toUtf8Lossy(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t n = validSequenceLength(bytes.substr(i));
        if (n > 0) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out.append("\xEF\xBF\xBD");
            i += invalidPrefixLength(bytes.substr(i));
        }
    }
    return out;
}

bool lowersAsAscii(std::string_view utf8) noexcept {
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0 || u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_LOWERCASED)) return false;
    }
    return true;
}

std::string unicodeLower(std::string_view utf8) {
    // Most names are ASCII or of a script without case (Hebrew, Arabic):
    // then only the ASCII letters change.
    if (lowersAsAscii(utf8)) {
        std::string out(utf8);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    const std::string valid = toUtf8Lossy(utf8);
    // The root locale ("") gives the language-neutral full mapping, including
    // the context-dependent final sigma; ICU maps the UTF-8 as it stands.
    std::string out;
    out.reserve(valid.size());
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())), sink, nullptr,
                              status);
    if (U_FAILURE(status)) return valid;
    return out;
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> makeDecodeTable() {
    std::array<int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr auto kDecode = makeDecodeTable();
}  // namespace

std::string base64Encode(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (size - i == 1) {
        const unsigned v = p[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (size - i == 2) {
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + static_cast<std::size_t>(k)];
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad > 0) return std::nullopt;  // data after padding
            v[k] = kDecode[static_cast<unsigned char>(c)];
            if (v[k] < 0) return std::nullopt;
        }
        const unsigned bits = (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) | unsigned(v[3]);
        // Canonical form: the bits that padding leaves over must be zero.
        if (pad == 1 && (bits & 0xFF) != 0) return std::nullopt;
        if (pad == 2 && (bits & 0xFFFF) != 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(bits >> 16));
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(bits >> 8));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(bits));
    }
    return out;
}

namespace {

// Windows takes both separators and has roots of its own ("C:\\",
// "\\\\server\\share\\", "\\\\?\\C:\\"); elsewhere only "/" separates and "/"
// is the only root.
#ifdef _WIN32
constexpr char kSeparator = '\\';
bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::size_t afterSeparator(std::string_view path, std::size_t from) {
    while (from < path.size() && !isSeparator(path[from])) ++from;
    return from < path.size() ? from + 1 : from;
}

// Length of the root that starts `path`: a drive ("C:" or "C:\\"), a share
// ("\\\\server\\share\\"), the long forms of both, or a lone separator.
std::size_t rootLength(std::string_view path) {
    std::size_t start = 0;
    if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && (path[2] == '?' || path[2] == '.') &&
        isSeparator(path[3])) {
        start = 4;
        if (path.size() >= 8 && (path.substr(4, 4) == "UNC\\" || path.substr(4, 4) == "unc\\"))
            return afterSeparator(path, afterSeparator(path, 8));
    } else if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        return afterSeparator(path, afterSeparator(path, 2));
    }
    const std::string_view rest = path.substr(start);
    if (rest.size() >= 2 && rest[1] == ':') return start + (rest.size() >= 3 && isSeparator(rest[2]) ? 3 : 2);
    if (start == 0 && !path.empty() && isSeparator(path[0])) return 1;
    return start;
}
#else
constexpr char kSeparator = '/';
bool isSeparator(char c) { return c == '/'; }
std::size_t rootLength(std::string_view path) { return !path.empty() && path[0] == '/' ? 1 : 0; }
#endif

std::size_t lastSeparator(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (isSeparator(path[i - 1])) return i - 1;
    return std::string_view::npos;
}

// Splits off the last component of a path, ignoring trailing separators and
// "." components. `head` is the text before that component.
struct LastComponent {
    std::string_view head;
    std::string_view name;  // empty when the path has no components
};

LastComponent splitLast(std::string_view path) {
    const std::size_t root = rootLength(path);
    std::string_view rest = path;
    while (true) {
        while (rest.size() > std::max<std::size_t>(root, 1) && isSeparator(rest.back())) rest.remove_suffix(1);
        if (rest.size() <= root || (rest.size() == 1 && isSeparator(rest[0]))) return {rest, {}};
        const auto cut = std::max(lastSeparator(rest) == std::string_view::npos ? 0 : lastSeparator(rest) + 1, root);
        std::string_view name = rest.substr(cut);
        std::string_view head = rest.substr(0, cut);
        // A "." in the middle or at the end does not count; a leading "." does
        // (it is the current directory and has no name).
        if (name == "." && !head.empty()) {
            rest = head;
            continue;
        }
        return {head, name};
    }
}

}  // namespace

std::optional<std::string> pathFileName(std::string_view path) {
    const auto last = splitLast(path);
    if (last.name.empty() || last.name == "." || last.name == "..") return std::nullopt;
    return std::string(last.name);
}

std::optional<std::string> pathFileStem(std::string_view path) {
    auto name = pathFileName(path);
    if (!name) return std::nullopt;
    const auto dot = name->rfind('.');
    if (dot == std::string::npos || dot == 0) return name;
    return name->substr(0, dot);
}

std::optional<std::string> pathExtension(std::string_view path) {
    auto name = pathFileName(path);
    if (!name) return std::nullopt;
    const auto dot = name->rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    return name->substr(dot + 1);
}

std::optional<std::string> pathParent(std::string_view path) {
    const auto last = splitLast(path);
    if (last.name.empty()) return std::nullopt;
    std::string_view head = last.head;
    while (head.size() > std::max<std::size_t>(rootLength(head), 1) && isSeparator(head.back())) head.remove_suffix(1);
    return std::string(head);
}

std::string pathJoin(std::string_view base, std::string_view name) {
    if (base.empty()) return std::string(name);
    std::string out;
    out.reserve(base.size() + 1 + name.size());
    out.append(base);
    if (!isSeparator(out.back()) && out.size() != rootLength(out)) out += kSeparator;
    out.append(name);
    return out;
}

bool pathIsAbsolute(std::string_view path) {
#ifdef _WIN32
    const std::size_t root = rootLength(path);
    // A lone separator hangs on the current drive; "C:" without one on the
    // drive's current folder.
    return (root > 1 && isSeparator(path[root - 1])) || (root > 2 && isSeparator(path[0]) && isSeparator(path[1]));
#else
    return rootLength(path) == 1;
#endif
}

std::string pathComparable(std::string_view path) {
#ifdef _WIN32
    std::string out = unicodeLower(path);
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
#else
    return std::string(path);
#endif
}

}  // namespace tunova::commands

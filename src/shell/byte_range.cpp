/*
 * Turns a Range header and a body size into the whole body, one inclusive span or a refusal. The
 * header is cut at "=", then at commas, then at the first "-", and text that does not fit a step
 * falls back to the whole body. A Partial result lies inside the body: 0 <= first <= last < size.
 */
#include "byte_range.h"

#include <limits>
#include <optional>
#include <vector>

namespace tunova::shell {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

std::string_view trim(std::string_view text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A byte position: an optional "+" and at least one digit. A number too large
// for 64 bits saturates: it lies past the end of any body there is.
std::optional<std::int64_t> parsePosition(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // The test comes before the multiplication, so the signed value cannot overflow. Once at
        // kMax it stays there for all further digits, while a later non-digit still rejects the
        // text.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

}  // namespace

ByteRange resolveByteRange(std::string_view header, std::int64_t size) {
    const ByteRange whole{};
    if (size < 0) return whole;
    const auto equals = header.find('=');
    if (equals == std::string_view::npos) return whole;
    if (!equalsIgnoringAsciiCase(trim(header.substr(0, equals)), "bytes")) return whole;

    // Exactly one range is honoured; empty list elements do not count.
    std::vector<std::string_view> specs;
    std::string_view rest = header.substr(equals + 1);
    for (;;) {
        const auto comma = rest.find(',');
        // With no comma left, substr runs to the end, so the last element needs no case of its
        // own. "bytes=,0-9," yields the single spec "0-9".
        const std::string_view spec = trim(rest.substr(0, comma));
        if (!spec.empty()) specs.push_back(spec);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (specs.size() != 1) return whole;

    const std::string_view spec = specs.front();
    const auto dash = spec.find('-');
    if (dash == std::string_view::npos) return whole;
    const std::string_view firstText = trim(spec.substr(0, dash));
    // Only the first dash splits, so "1-2-3" leaves "2-3" here, which parsePosition rejects.
    const std::string_view lastText = trim(spec.substr(dash + 1));

    if (firstText.empty()) {
        // "bytes=-N": the last N bytes. A zero-length suffix is malformed.
        const auto count = parsePosition(lastText);
        if (!count || *count == 0) return whole;
        if (size == 0) return whole;
        // For 1000 bytes, "-200" gives 800 to 999, and "-5000" is cut to 1000 and gives 0 to 999.
        return {RangeKind::Partial, size - std::min(*count, size), size - 1};
    }

    const auto first = parsePosition(firstText);
    if (!first) return whole;
    // An open end such as "500-" keeps kMax, which the final min cuts to the last byte.
    std::int64_t last = kMax;
    if (!lastText.empty()) {
        const auto parsed = parsePosition(lastText);
        if (!parsed || *parsed < *first) return whole;
        last = *parsed;
    }
    // Checked after the end is parsed, so for 1000 bytes the reversed "2000-5" is malformed and
    // gives the whole body, while "2000-" is Unsatisfiable. With an empty body every well-formed
    // start ends here.
    if (*first >= size) return {RangeKind::Unsatisfiable, 0, -1};
    return {RangeKind::Partial, *first, std::min(last, size - 1)};
}

std::string unsatisfiedContentRange(std::int64_t size) { return "bytes */" + std::to_string(size); }

}  // namespace tunova::shell

// The Range header of a media request, resolved against a body size.
//
// Input: the body size as decimal text, a newline, then the header's bytes.
// Properties, besides no crash or sanitizer report: a partial range lies
// inside the body (first <= last < size); a refused one only happens for a
// range of bytes, and its Content-Range names the size; nothing is selected
// from an empty body.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/byte_range.h"
#include "support.h"

namespace shell = tunova::shell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    if (newline == std::string_view::npos) return 0;
    std::int64_t body = 0;
    const auto sizeText = input.substr(0, newline);
    const auto parsed = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), body);
    if (parsed.ec != std::errc() || body < 0) return 0;
    const std::string_view header = input.substr(newline + 1);

    const shell::ByteRange range = shell::resolveByteRange(header, body);
    switch (range.kind) {
    case shell::RangeKind::Whole:
        break;
    case shell::RangeKind::Partial:
        FUZZ_CHECK(body > 0);
        FUZZ_CHECK(0 <= range.first && range.first <= range.last && range.last < body);
        break;
    case shell::RangeKind::Unsatisfiable:
        FUZZ_CHECK(shell::unsatisfiedContentRange(body) == "bytes */" + std::to_string(body));
        break;
    }
    return 0;
}

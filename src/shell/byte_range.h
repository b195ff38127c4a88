#pragma once
// The one place that reads a request's Range header. Pure and free of Qt, so
// it is tested by a table and can be fed arbitrary bytes by a fuzzer.
//
// The web engine answers a single satisfiable range itself (206 with the
// right Content-Range), but in Qt 6.4 it crashes the whole program on a
// range that starts at or past the end of the body, and it sends a suffix
// range ("bytes=-N") from wherever the device stands. The scheme handler
// therefore resolves the header here first: it refuses what cannot be
// satisfied and places the device at the first byte of what can.

#include <cstdint>
#include <string>
#include <string_view>

namespace tunova::shell {

enum class RangeKind {
    // No Range header, one that is malformed or in another unit, or a list of
    // ranges: the whole body is sent (HTTP lets a server ignore Range).
    Whole,
    // One satisfiable range: bytes `first` to `last`, both inclusive.
    Partial,
    // One range that selects nothing of a body of this size: 416.
    Unsatisfiable,
};

struct ByteRange {
    RangeKind kind = RangeKind::Whole;
    std::int64_t first = 0;
    std::int64_t last = -1;
};

// Resolves a Range header against a body of `size` bytes. Follows HTTP's
// byte-range rules: "bytes=A-B", "bytes=A-" and "bytes=-N", with the unit in
// any case, spaces and tabs around the parts, a leading "+" on numbers and
// empty list elements ignored, as the web engine parses them. An end past
// the body is cut to its last byte; a suffix longer than the body is the
// whole body.
ByteRange resolveByteRange(std::string_view header, std::int64_t size);

// The Content-Range value of a refused range: "bytes */SIZE".
std::string unsatisfiedContentRange(std::int64_t size);

}  // namespace tunova::shell

// Range headers resolved against a body of a given size: what the scheme
// handler lets the engine answer (one range), what it sends whole, and what it
// refuses before the engine can trip over it.

#include "shell/byte_range.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using tunova::shell::ByteRange;
using tunova::shell::RangeKind;
using tunova::shell::resolveByteRange;
using tunova::shell::unsatisfiedContentRange;

namespace {

struct RangeCase {
    const char* header;
    std::int64_t size;
    RangeKind kind;
    std::int64_t first;
    std::int64_t last;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << '"' << c.header << "\" of " << c.size; }

class ResolveByteRange : public testing::TestWithParam<RangeCase> {};

TEST_P(ResolveByteRange, FollowsTheRangeRules) {
    const RangeCase& c = GetParam();
    const ByteRange range = resolveByteRange(c.header, c.size);
    EXPECT_EQ(range.kind, c.kind);
    if (c.kind == RangeKind::Partial) {
        EXPECT_EQ(range.first, c.first);
        EXPECT_EQ(range.last, c.last);
    }
}

constexpr auto W = RangeKind::Whole;
constexpr auto P = RangeKind::Partial;
constexpr auto U = RangeKind::Unsatisfiable;

INSTANTIATE_TEST_SUITE_P(
    Table, ResolveByteRange,
    testing::Values(
        // One satisfiable range, as media elements and the page ask.
        RangeCase{"bytes=0-", 20000, P, 0, 19999}, RangeCase{"bytes=1000-1999", 20000, P, 1000, 1999},
        RangeCase{"bytes=0-0", 20000, P, 0, 0}, RangeCase{"bytes=19999-", 20000, P, 19999, 19999},
        RangeCase{"bytes=18000-999999", 20000, P, 18000, 19999},  // end cut to the body
        RangeCase{"bytes=-100", 20000, P, 19900, 19999}, RangeCase{"bytes=-20000", 20000, P, 0, 19999},
        RangeCase{"bytes=-999999", 20000, P, 0, 19999},  // longer suffix: the whole body
        // The engine's leniencies: unit case, blanks, "+" signs, empty list elements.
        RangeCase{"BYTES = 100 - 200", 20000, P, 100, 200}, RangeCase{"bytes=\t100-200", 20000, P, 100, 200},
        RangeCase{"bytes=+100-+200", 20000, P, 100, 200}, RangeCase{"bytes=-+10", 20000, P, 19990, 19999},
        RangeCase{"bytes= 100-200 ,", 20000, P, 100, 200}, RangeCase{"bytes=,,0-9", 20000, P, 0, 9},
        // At or past the end: refused (416), whatever the spelling.
        RangeCase{"bytes=20000-", 20000, U, 0, -1}, RangeCase{"bytes=999999-", 20000, U, 0, -1},
        RangeCase{"bytes=20000-20010", 20000, U, 0, -1}, RangeCase{"BYTES=30000-", 20000, U, 0, -1},
        RangeCase{"bytes = 30000 -", 20000, U, 0, -1}, RangeCase{"bytes=+30000-", 20000, U, 0, -1},
        RangeCase{"bytes=0-", 0, U, 0, -1},
        RangeCase{"bytes=99999999999999999999-", 20000, U, 0, -1},  // beyond 64 bits
        // Ignored: the whole body.
        RangeCase{"", 20000, W, 0, -1}, RangeCase{"bytes=100-50", 20000, W, 0, -1},
        RangeCase{"bytes=abc", 20000, W, 0, -1}, RangeCase{"bytes=0x10-", 20000, W, 0, -1},
        RangeCase{"bytes=-", 20000, W, 0, -1}, RangeCase{"bytes=-0", 20000, W, 0, -1},
        RangeCase{"bytes=--5", 20000, W, 0, -1}, RangeCase{"bytes=1-2-3", 20000, W, 0, -1},
        RangeCase{"bytes=+-5", 20000, W, 0, -1}, RangeCase{"bytes=1 0-20", 20000, W, 0, -1},
        RangeCase{"items=0-5", 20000, W, 0, -1}, RangeCase{"bytes", 20000, W, 0, -1},
        RangeCase{"bytes=0-1,5-6", 20000, W, 0, -1},
        RangeCase{"bytes=30000-,0-1", 20000, W, 0, -1},  // a list is never taken apart
        RangeCase{"bytes=-5", 0, W, 0, -1}));            // a suffix of nothing is nothing

TEST(ResolveByteRange, NeverReachesPastTheBodyForAnyStartOrEnd) {
    // Every start and end around a small body: a partial range always lies
    // inside it, and only starts at or past its end are refused.
    constexpr std::int64_t size = 7;
    for (std::int64_t first = 0; first <= size + 2; ++first) {
        for (std::int64_t last = first; last <= size + 2; ++last) {
            const std::string header = "bytes=" + std::to_string(first) + "-" + std::to_string(last);
            const ByteRange range = resolveByteRange(header, size);
            if (first >= size) {
                EXPECT_EQ(range.kind, U) << header;
            } else {
                ASSERT_EQ(range.kind, P) << header;
                EXPECT_GE(range.first, 0) << header;
                EXPECT_LE(range.first, range.last) << header;
                EXPECT_LT(range.last, size) << header;
            }
        }
    }
}

TEST(ResolveByteRange, HandlesTheLargestSizes) {
    constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    const ByteRange tail = resolveByteRange("bytes=-10", huge);
    EXPECT_EQ(tail.kind, P);
    EXPECT_EQ(tail.first, huge - 10);
    EXPECT_EQ(tail.last, huge - 1);
    EXPECT_EQ(resolveByteRange("bytes=0-", -1).kind, W);  // a device of unknown size
}

TEST(UnsatisfiedContentRange, NamesTheBodySize) {
    EXPECT_EQ(unsatisfiedContentRange(20000), "bytes */20000");
    EXPECT_EQ(unsatisfiedContentRange(0), "bytes */0");
}

}  // namespace

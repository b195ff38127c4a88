#include "shell/rate_limit.h"

#include <gtest/gtest.h>

using tunova::shell::RateLimit;

TEST(RateLimit, AdmitsAtMostCountWithinTheWindow) {
    RateLimit limit(3, 1000);
    struct Step {
        std::int64_t at;
        bool admitted;
    };
    const Step steps[] = {
        {0, true},     {10, true},   {20, true},   {30, false},  // the fourth within a second waits
        {999, false},                                            // still the same second
        {1000, true},                                            // the first has left the window
        {1001, false}, {1010, true}, {1020, true}, {1021, false},
    };
    for (const auto& step : steps) EXPECT_EQ(limit.admit(step.at), step.admitted) << step.at;
}

TEST(RateLimit, RefusalsDoNotCount) {
    // A script asking without pause gets through again once the window has passed.
    RateLimit limit(1, 100);
    ASSERT_TRUE(limit.admit(0));
    for (std::int64_t t = 1; t < 100; ++t) ASSERT_FALSE(limit.admit(t)) << t;
    EXPECT_TRUE(limit.admit(100));
}

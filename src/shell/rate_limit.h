#pragma once
// A bound on how often something the page asks for may happen: at most
// `count` times within any `windowMs` milliseconds. The page's message boxes
// and the links it hands to the browser go through one each, so a script in a
// loop cannot flood the desktop with windows or browser tabs. The clock is
// the caller's (milliseconds from any fixed start), so tests need no waiting.

#include <cstdint>
#include <deque>

namespace tunova::shell {

class RateLimit {
public:
    RateLimit(int count, std::int64_t windowMs) : m_count(count), m_windowMs(windowMs) {}

    // True, and counted, when one more may happen at `nowMs`; false otherwise
    // (a refusal is not counted).
    bool admit(std::int64_t nowMs) {
        while (!m_times.empty() && nowMs - m_times.front() >= m_windowMs) m_times.pop_front();
        if (static_cast<int>(m_times.size()) >= m_count) return false;
        m_times.push_back(nowMs);
        return true;
    }

private:
    const int m_count;
    const std::int64_t m_windowMs;
    std::deque<std::int64_t> m_times;
};

}  // namespace tunova::shell

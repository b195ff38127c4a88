// The parts of the safe file rewrite (atomic_file.h) that every system
// shares: the temporary files' names and the replace observer.

#include "atomic_file.h"

#include <atomic>
#include <climits>
#include <mutex>
#include <random>

namespace tunova::commands {

namespace {

constexpr char kTempMarker[] = ".tunova-";
constexpr char kTempEnding[] = ".tmp";

std::mutex observerMutex;
ReplaceObserver replaceObserver;

}  // namespace

std::string temporaryName(const std::string& name, long pid) {
    // The counter is shared by every thread, so names made at the same moment still differ; the
    // generator is per thread and needs no lock.
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    return "." + name + kTempMarker + std::to_string(pid) + "-" + std::to_string(counter++) + "-" +
           std::to_string(rng() % 1000000) + kTempEnding;
}

void setReplaceObserver(ReplaceObserver observer) {
    const std::lock_guard<std::mutex> lock(observerMutex);
    replaceObserver = std::move(observer);
}

void notifyReplacing(const std::string& path) {
    ReplaceObserver observer;
    {
        // Only the copy is made under the lock. The observer runs after it is released, so it may
        // call setReplaceObserver itself without deadlocking.
        const std::lock_guard<std::mutex> lock(observerMutex);
        observer = replaceObserver;
    }
    if (observer) observer(path);
}

bool isOwnTemporaryName(const std::string& name, long* pid) {
    // ".<name>.tunova-<pid>-<counter>-<random>.tmp"
    const std::string_view ending = kTempEnding;
    if (name.size() < 2 || name.front() != '.' || name.size() < ending.size() ||
        name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
        return false;
    // The last marker counts, so a file whose own name contains the marker text still parses. At
    // position 0 the leading dot is the marker's own.
    const auto marker = name.rfind(kTempMarker);
    if (marker == std::string::npos || marker == 0) return false;
    // The marker ends in '-', which the ending lacks, so the two cannot overlap and this length
    // cannot drop below zero.
    const std::string_view numbers = std::string_view(name).substr(
        marker + sizeof kTempMarker - 1, name.size() - ending.size() - (marker + sizeof kTempMarker - 1));
    int fields = 0;
    long first = 0;
    bool digitSeen = false;
    for (const char c : numbers) {
        if (c >= '0' && c <= '9') {
            if (fields == 0 && first < LONG_MAX / 10) first = first * 10 + (c - '0');
            digitSeen = true;
        } else if (c == '-' && digitSeen) {
            // A dash counts only after a digit: "812-0-4711" gives two fields here and first =
            // 812, while "812--4711" is refused.
            ++fields;
            digitSeen = false;
        } else {
            return false;
        }
    }
    if (fields != 2 || !digitSeen) return false;
    if (pid) *pid = first;
    return true;
}

}  // namespace tunova::commands

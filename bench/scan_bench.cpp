// Folder scan benchmark.
//
//   tunova-scan-bench LIBRARY_DIR [ROUNDS=7]
//
// Times the whole "scan_directory_native" command (walk, lengths, JSON text)
// against a plain sequential walk that opens every audio file with TagLib's
// FileRef and reads its length, over the same folder in the same run. The two
// are measured alternately, after one warm-up run of each, so both see the
// same page cache; the ratio of the medians is the figure of merit.

#include <taglib/fileref.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bridge/dispatch.h"
#include "commands/audio_files.h"
#include "commands/scanner.h"

namespace fs = std::filesystem;

namespace {

struct WalkResult {
    std::size_t files = 0;
    double totalLength = 0;
};

// The baseline: one thread, the same folders and audio files the scan keeps,
// TagLib choosing the reader by extension as it does by default.
WalkResult fileRefWalk(const std::string& root) {
    WalkResult result;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        const auto& entry = *it;
        if (entry.is_symlink(ec)) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string name = entry.path().filename().string();
        if (entry.is_directory(ec)) {
            if (tunova::commands::isSkippedDirectoryName(name)) it.disable_recursion_pending();
            continue;
        }
        if (!tunova::commands::isAudioFileName(name)) continue;
        TagLib::FileRef ref(entry.path().c_str());
        ++result.files;
        if (!ref.isNull() && ref.audioProperties())
            result.totalLength += ref.audioProperties()->lengthInMilliseconds() / 1000.0;
    }
    return result;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tunova-scan-bench LIBRARY_DIR [ROUNDS=7]\n");
        return 2;
    }
    const std::string root = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    std::string args = "{\"dirPath\":\"";
    for (char c : root) {
        if (c == '"' || c == '\\') args += '\\';
        args += c;
    }
    args += "\"}";

    std::size_t jsonBytes = 0;
    const auto runScan = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        const auto outcome = tunova::bridge::dispatch("scan_directory_native", args);
        const double t = seconds(std::chrono::steady_clock::now() - t0);
        if (!outcome.ok) {
            std::fprintf(stderr, "scan failed: %s\n", outcome.text.c_str());
            std::exit(1);
        }
        jsonBytes = outcome.text.size();
        return t;
    };
    WalkResult walk;
    const auto runWalk = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        walk = fileRefWalk(root);
        return seconds(std::chrono::steady_clock::now() - t0);
    };

    runWalk();  // warm the page cache for both
    runScan();
    std::vector<double> walkTimes, scanTimes;
    for (int r = 0; r < rounds; ++r) {
        // Alternate which goes first, so neither always follows the other.
        double w, s;
        if (r % 2 == 0) {
            w = runWalk();
            s = runScan();
        } else {
            s = runScan();
            w = runWalk();
        }
        walkTimes.push_back(w);
        scanTimes.push_back(s);
        std::printf("round %d: FileRef walk %.3f s, scan command %.3f s, ratio %.3f\n", r + 1, w, s, s / w);
    }
    const double mw = median(walkTimes), ms = median(scanTimes);
    std::printf("files %zu, JSON %zu bytes\n", walk.files, jsonBytes);
    std::printf("median: FileRef walk %.3f s, scan command %.3f s, ratio %.3f (target <= 0.6)\n", mw, ms, ms / mw);
    return 0;
}

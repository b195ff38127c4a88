// Library cache benchmark: the start-up rescan and the tag pass, with and
// without the cache, against a bare walk of the same folder.
//
//   tunova-cache-bench LIBRARY_DIR [ROUNDS=5]
//
// Prints the medians of
//   - the scan command without a cache (every file's length read),
//   - the scan command with a cache that knows the library (the start-up
//     rescan of an unchanged library),
//   - a bare walk: the same folders listed and every audio file's size and
//     modification time looked up, nothing read (the least a rescan can do),
// and the tag pass as the page runs it, through "parse_metadata_batch" in
// requests of 250 paths: once with an empty cache (every file read, the first
// start) and once with a full one (the second start). The cache lives in a
// temporary folder. All runs follow a warm-up, so every figure is taken with
// the files in the page cache.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/dispatch.h"
#include "commands/library_cache.h"
#include "commands/platform.h"
#include "commands/audio_files.h"
#include "commands/scanner.h"
#include "commands/text.h"

namespace fs = std::filesystem;
namespace cmd = tunova::commands;
using Json = nlohmann::json;

namespace {

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <class F>
double timed(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return seconds(std::chrono::steady_clock::now() - t0);
}

// The folders the scan enters and the audio files it keeps, each file's
// status looked up as the scan does; no file is opened.
std::size_t bareWalk(const std::string& path) {
    std::size_t files = 0;
    (void)cmd::platform::listDirectory(path, [&](const cmd::platform::DirectoryEntry& entry) {
        if (entry.kind() == cmd::platform::FileKind::Link) return;
        const std::string name = cmd::toUtf8Lossy(entry.name());
        if (entry.kind() == cmd::platform::FileKind::Directory) {
            if (!cmd::isSkippedDirectoryName(name)) files += bareWalk(cmd::pathJoin(path, entry.name()));
            return;
        }
        if (!cmd::isAudioFileName(name)) return;
        if (entry.status()) ++files;
    });
    return files;
}

std::string scanArgs(const std::string& root) { return Json{{"dirPath", root}}.dump(); }

std::string scan(const std::string& root, cmd::LibraryCache* cache) {
    auto outcome = tunova::bridge::dispatch("scan_directory_native", scanArgs(root), {}, cache);
    if (!outcome.ok) {
        std::fprintf(stderr, "scan failed: %s\n", outcome.text.c_str());
        std::exit(1);
    }
    return std::move(outcome.text);
}

void collectPaths(const Json& folder, std::vector<std::string>& out) {
    for (const auto& t : folder["tracks"]) out.push_back(t["path"].get<std::string>());
    for (const auto& s : folder["subfolders"]) collectPaths(s, out);
}

struct PassResult {
    double seconds = 0;
    std::size_t requests = 0;
    std::size_t titled = 0;  // answers with a title
};

// The page's pass: 250 paths a request, asking again for what an early
// answer left out.
PassResult tagPass(const std::vector<std::string>& paths, cmd::LibraryCache* cache) {
    PassResult r;
    std::size_t next = 0;
    r.seconds = timed([&] {
        while (next < paths.size()) {
            const std::size_t end = std::min(paths.size(), next + 250);
            const Json args = {{"filePaths", std::vector<std::string>(paths.begin() + next, paths.begin() + end)}};
            const auto outcome = tunova::bridge::dispatch("parse_metadata_batch", args.dump(), {}, cache);
            ++r.requests;
            if (!outcome.ok) {
                std::fprintf(stderr, "batch failed: %s\n", outcome.text.c_str());
                std::exit(1);
            }
            const Json answers = Json::parse(outcome.text);
            for (const auto& a : answers)
                if (a["title"].is_string()) ++r.titled;
            next += std::max<std::size_t>(1, answers.size());
        }
    });
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tunova-cache-bench LIBRARY_DIR [ROUNDS=5]\n");
        return 2;
    }
    const std::string root = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const fs::path work = fs::temp_directory_path() / ("tunova-cache-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);

    // Warm-up: the page cache holds every file afterwards, and the scan
    // cache knows the library.
    const std::string plain = scan(root, nullptr);
    std::size_t walked = bareWalk(root);
    cmd::LibraryCache cache((work / "scan.sqlite3").string());
    if (!cache.usable()) {
        std::fprintf(stderr, "cannot make a cache in %s\n", work.c_str());
        return 1;
    }
    if (scan(root, &cache) != plain) {
        std::fprintf(stderr, "the cached scan differs from the plain one\n");
        return 1;
    }

    // The uncached scans read every audio file, which pushes folder and file
    // records out of the system's caches; the cached scan and the bare walk are
    // therefore timed apart from them, alternately and after a warm-up.
    std::vector<double> uncached, cached, bare;
    for (int r = 0; r < rounds; ++r) {
        uncached.push_back(timed([&] { scan(root, nullptr); }));
        std::printf("round %d: scan uncached %.3f s\n", r + 1, uncached.back());
    }
    bareWalk(root);
    scan(root, &cache);
    for (int r = 0; r < rounds; ++r) {
        std::string text;
        const auto runCached = [&] { return timed([&] { text = scan(root, &cache); }); };
        const auto runBare = [&] { return timed([&] { walked = bareWalk(root); }); };
        double c, b;
        if (r % 2 == 0) {
            c = runCached();
            b = runBare();
        } else {
            b = runBare();
            c = runCached();
        }
        if (text != plain) {
            std::fprintf(stderr, "the cached scan differs from the plain one\n");
            return 1;
        }
        cached.push_back(c);
        bare.push_back(b);
        std::printf("round %d: scan cached %.3f s, bare walk %.3f s\n", r + 1, c, b);
    }
    const double mu = median(uncached), mc = median(cached), mb = median(bare);

    std::vector<std::string> paths;
    collectPaths(Json::parse(plain), paths);
    cmd::LibraryCache tags((work / "tags.sqlite3").string());
    const PassResult first = tagPass(paths, &tags);
    const PassResult second = tagPass(paths, &tags);

    std::error_code noWal;
    const auto wal = fs::file_size(work / "scan.sqlite3-wal", noWal);
    std::printf("\nlibrary: %zu tracks (%zu audio files walked), cache file %.1f MB\n", paths.size(), walked,
                static_cast<double>(fs::file_size(work / "scan.sqlite3") + (noWal ? 0 : wal)) / 1e6);
    std::printf("scan uncached      %8.3f s\n", mu);
    std::printf("scan cached        %8.3f s   %.2f x uncached (goal <= 0.3), %.2f x bare walk (goal <= 1.5)\n", mc,
                mc / mu, mc / mb);
    std::printf("bare walk          %8.3f s\n", mb);
    std::printf("tags, empty cache  %8.3f s   %zu requests, %zu titles (first start; the page adds 85 ms a request)\n",
                first.seconds, first.requests, first.titled);
    std::printf("tags, full cache   %8.3f s   %zu requests, %zu titles (second start)\n", second.seconds,
                second.requests, second.titled);
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}

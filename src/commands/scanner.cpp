#include "scanner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <mutex>
#include <numeric>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "audio_files.h"
#include "length_source.h"
#include "path_text.h"
#include "platform.h"
#include "text.h"

namespace tunova::commands {

namespace {

// One line per name length, kept as written.
// clang-format off
constexpr std::string_view kSkippedDirectoryNames[] = {
    "out", "bin", "obj", "env", "tmp", "log", "ios",
    "dist", "venv", ".env", "temp", "logs",
    "build", ".venv", "cache", "debug",
    "target", ".cache",
    "appdata", "windows", "android", "release",
    "packages",
    "__pycache__",
    "node_modules", "$recycle.bin",
    "program files",
    "bower_components",
    "cmake-build-debug",
    "program files (x86)", "cmake-build-release",
    "system volume information",
};
// clang-format on

struct PendingTrack {
    ScannedTrack track;
    LengthTicket length;
};

struct PendingFolder {
    std::string name;
    std::string path;
    std::vector<PendingFolder> subfolders;
    std::vector<PendingTrack> tracks;
};

// What the walkers of one scan share: the progress counts and the warnings
// (called by one walker at a time).
struct WalkShared {
    WalkShared(const ScanProgressFn& prog, ScanWarningFn w) : progress(prog), warnTo(std::move(w)) {}

    void warn(const std::string& message) {
        std::lock_guard lock(warnMutex);
        warnTo(message);
    }

    void report(bool last) {
        if (!progress) return;
        std::lock_guard lock(reportMutex);
        const auto now = std::chrono::steady_clock::now();
        if (!last && now - lastReport < std::chrono::milliseconds(50)) return;
        lastReport = now;
        progress(ScanCounts{filesSeen.load(), tracksFound.load()});
    }

    const ScanProgressFn& progress;
    std::atomic<std::size_t> filesSeen{0};
    std::atomic<std::size_t> tracksFound{0};

private:
    ScanWarningFn warnTo;
    std::mutex warnMutex;
    std::mutex reportMutex;
    std::chrono::steady_clock::time_point lastReport{};
};

class Walker {
public:
    // `helpers`: walkers of other threads that take the root's subfolders
    // with this one (each of them walks whole subtrees).
    Walker(WalkShared& shared, LengthSource& lengths, unsigned helpers = 0)
        : shared_(shared), lengths_(lengths), lane_(lengths.lane()), helpers_(helpers) {}

    // Scans one directory; nothing when it cannot be listed.
    std::optional<PendingFolder> scan(const std::string& path, std::string name) {
        PendingFolder folder{std::move(name), path, {}, {}};
        // The root's subfolders, when helpers walk them beside this walker.
        std::vector<std::pair<std::string, std::string>> shared;
        const bool parallel = depth_ == 0 && helpers_ > 0;
        const bool pathIsText = isValidUtf8(path);
        const auto listed = platform::listDirectory(path, [&](const platform::DirectoryEntry& entry) {
            // Links (to files or folders) are never followed, so a link cannot
            // make the walk leave the folder or run in a circle.
            if (entry.kind() == platform::FileKind::Link) return;
            const std::string& rawName = entry.name();

            if (entry.kind() == platform::FileKind::Directory) {
                std::string displayName = toUtf8Lossy(rawName);
                if (isSkippedDirectoryName(displayName)) return;
                if (parallel) {
                    shared.emplace_back(pathJoin(path, rawName), std::move(displayName));
                    return;
                }
                // Subfolders are scanned at once, depth first, in listing order.
                ++depth_;
                auto sub = scan(pathJoin(path, rawName), displayName);
                --depth_;
                if (sub && (!sub->tracks.empty() || !sub->subfolders.empty()))
                    folder.subfolders.push_back(std::move(*sub));
                return;
            }

            ++shared_.filesSeen;
            const bool nameIsText = isValidUtf8(rawName);
            std::string displayName = nameIsText ? rawName : toUtf8Lossy(rawName);
            if (!isAudioFileName(displayName)) return;
            const auto status = entry.status();
            if (!status || status->kind == platform::FileKind::Link) return;  // gone, or a link since the listing

            std::string fullPath = pathJoin(path, rawName);
            PendingTrack track;
            track.track.name = trackNameFromFileName(std::move(displayName));
            track.track.size = status->size;
            track.length = lane_.lengthOf(fullPath, FileStamp{status->size, status->modifiedNs, status->changedNs},
                                          status->kind == platform::FileKind::Regular);
            // A path of UTF-8 names is its own text.
            track.track.path = nameIsText && pathIsText ? std::move(fullPath) : pathToText(fullPath);
            folder.tracks.push_back(std::move(track));
            ++shared_.tracksFound;
        });
        if (!listed) {
            // The root's failure is the command's error; a subfolder is left
            // out, but the user can find out why (no access, a path longer
            // than the system allows).
            if (depth_ > 0) shared_.warn("Folder left out of the scan: " + pathToText(path) + ": " + listed.error());
            return std::nullopt;
        }
        if (parallel) walkShared(shared, folder);

        sortByName(folder.tracks, [](const PendingTrack& t) -> const std::string& { return t.track.name; });
        sortByName(folder.subfolders, [](const PendingFolder& f) -> const std::string& { return f.name; });
        shared_.report(false);
        return folder;
    }

private:
    // A helper: walks whole subfolders of the root, with a lane of its own.
    struct Helper {};
    Walker(Helper, const Walker& root)
        : shared_(root.shared_), lengths_(root.lengths_), lane_(root.lengths_.lane()), depth_(1) {}

    // Walks the root's subfolders on this thread and the helpers' threads, each
    // taking the next one in listing order, and adds them to `folder` in that order.
    void walkShared(const std::vector<std::pair<std::string, std::string>>& dirs, PendingFolder& folder) {
        std::vector<std::optional<PendingFolder>> walked(dirs.size());
        std::atomic<std::size_t> next{0};
        const auto take = [&](Walker& walker) {
            for (std::size_t i; (i = next++) < dirs.size();) walked[i] = walker.scan(dirs[i].first, dirs[i].second);
        };
        std::vector<Walker> helpers;
        helpers.reserve(helpers_);
        for (unsigned h = 0; h < helpers_ && h + 1 < dirs.size(); ++h) helpers.push_back(Walker(Helper{}, *this));
        std::vector<std::thread> threads;
        // Each helper settles what it met before the cache's lengths were in.
        for (auto& helper : helpers)
            threads.emplace_back([&take, &helper] {
                take(helper);
                helper.lane_.settle();
            });
        // The cache's lengths are read here, while the helpers walk.
        lane_.settle();
        ++depth_;
        take(*this);
        --depth_;
        for (auto& t : threads) t.join();
        for (auto& sub : walked)
            if (sub && (!sub->tracks.empty() || !sub->subfolders.empty())) folder.subfolders.push_back(std::move(*sub));
    }

    // Sorts by the lower-cased names compared as UTF-8 bytes; equal keys keep
    // the listing's order. A name in which only ASCII letters change when
    // lower-cased (nearly every name) is compared as it stands, lowering
    // those letters on the way; the others get their lower-cased form made.
    template <class T, class NameOf>
    static void sortByName(std::vector<T>& items, NameOf nameOf) {
        if (items.size() < 2) return;
        std::vector<std::string_view> keys(items.size());
        std::vector<std::string> lowered;
        lowered.reserve(items.size());  // never grows, so the views stay valid
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::string& name = nameOf(items[i]);
            keys[i] = lowersAsAscii(name) ? std::string_view(name) : lowered.emplace_back(unicodeLower(name));
        }
        std::vector<std::size_t> order(items.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return lowerAsciiLess(keys[a], keys[b]); });
        std::vector<T> sorted;
        sorted.reserve(items.size());
        for (const std::size_t i : order) sorted.push_back(std::move(items[i]));
        items = std::move(sorted);
    }

    // Compares as unsigned bytes with the ASCII letters lower-cased.
    static bool lowerAsciiLess(std::string_view a, std::string_view b) {
        const auto lower = [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
        };
        const std::size_t n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            const auto x = lower(a[i]), y = lower(b[i]);
            if (x != y) return x < y;
        }
        return a.size() < b.size();
    }

    WalkShared& shared_;
    LengthSource& lengths_;
    LengthSource::Lane& lane_;
    int depth_ = 0;
    unsigned helpers_ = 0;
};

ScannedFolder resolve(PendingFolder&& pending, const LengthSource& lengths) {
    ScannedFolder folder;
    folder.name = std::move(pending.name);
    folder.path = pathToText(pending.path);
    folder.tracks.reserve(pending.tracks.size());
    for (auto& t : pending.tracks) {
        t.track.duration = lengths.length(t.length);
        folder.tracks.push_back(std::move(t.track));
    }
    folder.subfolders.reserve(pending.subfolders.size());
    for (auto& s : pending.subfolders) folder.subfolders.push_back(resolve(std::move(s), lengths));
    return folder;
}

// Sorts as the walk does: by the lower-cased name, as UTF-8 bytes.
template <class T>
void sortLowered(std::vector<T>& items) {
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) keys.emplace_back(unicodeLower(items[i].name), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (const auto& key : keys) sorted.push_back(std::move(items[key.second]));
    items = std::move(sorted);
}

void sortKnownTree(ScannedFolder& folder) {
    sortLowered(folder.tracks);
    sortLowered(folder.subfolders);
    for (auto& sub : folder.subfolders) sortKnownTree(sub);
}

}  // namespace

std::optional<ScannedFolder> lastKnownTree(const std::string& dirPath, LibraryCache& cache,
                                           std::map<std::string, CachedTags>* tags) {
    const auto rootName = pathFileName(dirPath);
    if (!rootName || !cache.usable()) return std::nullopt;
    const FolderLengths read = cache.lengthsUnder(dirPath);
    const KnownLengths& known = read.known();
    if (known.empty()) return std::nullopt;
    ScannedFolder root;
    root.name = toUtf8Lossy(*rootName);
    root.path = pathToText(dirPath);
    const std::string prefix = dirPath.back() == kPathSeparator ? dirPath : dirPath + kPathSeparator;
    for (std::size_t i = 0; i < known.size(); ++i) {
        const std::string path(known.path(i));
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        // Down the folders between the root and the file, made as they are met.
        ScannedFolder* folder = &root;
        std::size_t at = prefix.size();
        for (std::size_t slash; (slash = path.find(kPathSeparator, at)) != std::string::npos; at = slash + 1) {
            const std::string dir = path.substr(0, slash);
            const std::string dirText = pathToText(dir);
            auto it = std::find_if(folder->subfolders.begin(), folder->subfolders.end(),
                                   [&](const ScannedFolder& f) { return f.path == dirText; });
            if (it == folder->subfolders.end()) {
                folder->subfolders.push_back(ScannedFolder{toUtf8Lossy(path.substr(at, slash - at)), dirText, {}, {}});
                it = std::prev(folder->subfolders.end());
            }
            folder = &*it;
        }
        const KnownLength& length = known.length(i);
        ScannedTrack track;
        track.path = pathToText(path);
        track.name = trackNameFromFileName(toUtf8Lossy(path.substr(at)));
        track.size = length.stamp.size;
        track.duration = length.duration;
        if (tags)
            if (auto cached = cache.tags(path, length.stamp)) tags->emplace(track.path, std::move(*cached));
        folder->tracks.push_back(std::move(track));
    }
    sortKnownTree(root);
    return root;
}

bool isSkippedDirectoryName(const std::string& directoryName) {
    const std::string lower = unicodeLower(directoryName);
    if (!lower.empty() && lower.front() == '.') return true;
    return std::find(std::begin(kSkippedDirectoryNames), std::end(kSkippedDirectoryNames), lower) !=
           std::end(kSkippedDirectoryNames);
}

std::string trackNameFromFileName(std::string fileName) {
    const auto dot = fileName.rfind('.');
    if (dot != std::string::npos && dot != 0) fileName.resize(dot);
    std::replace(fileName.begin(), fileName.end(), '-', ' ');
    std::replace(fileName.begin(), fileName.end(), '_', ' ');
    return fileName;
}

Result<ScannedFolder> scanDirectory(const std::string& dirPath, const ScanOptions& options) {
    if (!platform::fileStatus(dirPath)) return Error{errors::kDirectoryDoesNotExist, codes::kNotFound};
    const auto name = pathFileName(dirPath);
    if (!name) return Error{errors::kFailedToScanDirectory, codes::kScanFailed};

    unsigned threads = options.parseThreads;
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());

    LibraryCache* cache = options.cache && options.cache->usable() ? options.cache : nullptr;
    LengthSource lengths(threads, cache, dirPath);
    WalkShared shared(options.progress, options.warning ? options.warning : ScanWarningFn(platform::logWarning));
    // With more than one core, the root's subfolders are walked on as many threads.
    Walker walker(shared, lengths, threads > 1 ? threads - 1 : 0);
    auto root = walker.scan(dirPath, toUtf8Lossy(*name));
    lengths.finish();
    shared.report(true);
    if (!root) return Error{errors::kFailedToScanDirectory, codes::kScanFailed};
    lengths.record();
    ScannedFolder result = resolve(std::move(*root), lengths);
    // The root keeps the path exactly as it was given.
    result.path = pathToText(dirPath);
    return result;
}

}  // namespace tunova::commands

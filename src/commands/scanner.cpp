#include "scanner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <numeric>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "audio_length.h"
#include "library_cache.h"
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

constexpr std::string_view kAudioExtensions[] = {"mp3", "wav", "ogg", "m4a", "aac", "flac"};

// Lengths are read by a small pool while the walk goes on. Each track gets a
// slot; the tree is filled in from the slots once every length is known, so
// the result does not depend on which thread finished first.
class LengthPool {
public:
    explicit LengthPool(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { run(); });
    }
    LengthPool(const LengthPool&) = delete;
    LengthPool& operator=(const LengthPool&) = delete;
    ~LengthPool() { finish(); }

    // A new slot holding 0 until read() or set() fills it.
    std::size_t slot() {
        std::lock_guard lock(mutex_);
        lengths_.push_back(0.0);
        return lengths_.size() - 1;
    }

    // Sets a slot's length, known without reading.
    void set(std::size_t slot, double length) {
        std::lock_guard lock(mutex_);
        lengths_[slot] = length;
    }

    // Has the length of the file at `path` read into the slot.
    void read(std::size_t slot, std::string path) {
        std::lock_guard lock(mutex_);
        jobs_.push_back(Job{std::move(path), slot});
        ready_.notify_one();
    }

    // Returns the slot that will hold the length of the file at `path`.
    std::size_t submit(std::string path) {
        const std::size_t s = slot();
        read(s, std::move(path));
        return s;
    }

    // Waits for every length, then stops the workers.
    void finish() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
        for (auto& w : workers_)
            if (w.joinable()) w.join();
    }

    double length(std::size_t slot) const { return lengths_[slot]; }

private:
    struct Job {
        std::string path;
        std::size_t slot;
    };

    void run() {
        while (true) {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return !jobs_.empty() || closed_; });
            if (jobs_.empty()) return;  // closed and drained
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            // A deque keeps references stable while the walk appends.
            double& out = lengths_[job.slot];
            lock.unlock();
            const double length = readAudioLength(job.path);
            lock.lock();
            out = length;
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<double> lengths_;
    std::deque<Job> jobs_;
    bool closed_ = false;
    std::vector<std::thread> workers_;
};

// A track whose length is known already (from the cache) needs no slot.
constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

struct PendingTrack {
    ScannedTrack track;
    std::size_t slot = kNoSlot;
};

// A length read afresh, to be stored in the cache once it is known.
struct FreshLength {
    std::string path;  // the system's bytes
    FileStamp stamp;
    std::size_t slot = 0;
    double duration = 0;  // when read on the walking thread
};

struct PendingFolder {
    std::string name;
    std::string path;
    std::vector<PendingFolder> subfolders;
    std::vector<PendingTrack> tracks;
};

// What the walkers of one scan share: the length pool, the progress counts
// and the warnings (called by one walker at a time).
struct WalkShared {
    WalkShared(LengthPool* p, const ScanProgressFn& prog, ScanWarningFn w)
        : pool(p), progress(prog), warnTo(std::move(w)) {}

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

    LengthPool* pool;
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
    Walker(WalkShared& shared, KnownLengths known, unsigned helpers = 0)
        : shared_(shared), pool_(shared.pool), ownKnown_(std::move(known)), helpers_(helpers) {}

    // The cache's lengths are read by `load` on this walker's thread once the
    // helpers have begun to walk, so the read adds no thread to those walking.
    // Files met before they are in get their slots at once and are settled
    // then.
    void knownFrom(std::function<KnownLengths()> load) {
        load_ = std::move(load);
        loading_ = knownPromise_.get_future().share();
        knownReady_ = false;
    }

    // Waits for the cache's lengths (reading them first when that is this
    // walker's job) and settles the files this walker met before them.
    void settleKnown() {
        if (knownReady_) return;
        if (load_) {
            const auto load = std::exchange(load_, nullptr);
            // A cache that cannot be read is one that knows nothing.
            try {
                knownPromise_.set_value(load());
            } catch (...) {
                knownPromise_.set_value(KnownLengths{});
            }
        }
        known_ = &loading_.get();
        knownReady_ = true;
        for (auto& d : deferred_) {
            if (const auto known = takeKnown(d.path, d.stamp)) {
                pool_->set(d.slot, *known);
                continue;
            }
            if (tracking_) fresh_.push_back(d);
            pool_->read(d.slot, std::move(d.path));
        }
        deferred_.clear();
    }

    // Lengths read afresh during the walk (for the cache).
    std::vector<FreshLength>& fresh() { return fresh_; }
    // Files the cache knew under the root that no walker met (after settleKnown).
    std::vector<std::string> unseen() const {
        // Each file is met once, so when as many were met as the cache knew, none is gone.
        if (met_.size() == known_->size()) return {};
        std::vector<bool> met(known_->size());
        for (const std::size_t entry : met_) met[entry] = true;
        std::vector<std::string> gone;
        for (std::size_t entry = 0; entry < met.size(); ++entry)
            if (!met[entry]) gone.emplace_back(known_->path(entry));
        return gone;
    }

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
            // Only regular files are opened: opening a named pipe or a device
            // that happens to carry an audio extension could block the scan.
            const FileStamp stamp{status->size, status->modifiedNs};
            if (status->kind != platform::FileKind::Regular) {
                if (pool_) track.slot = pool_->slot();
            } else if (!knownLoaded()) {
                track.slot = pool_->slot();
                deferred_.push_back(FreshLength{fullPath, stamp, track.slot, 0});
            } else if (const auto known = takeKnown(fullPath, stamp)) {
                track.track.duration = *known;
            } else if (pool_) {
                track.slot = pool_->submit(fullPath);
                if (tracking_) fresh_.push_back(FreshLength{fullPath, stamp, track.slot, 0});
            } else {
                track.track.duration = readAudioLength(fullPath);
                if (tracking_) fresh_.push_back(FreshLength{fullPath, stamp, 0, track.track.duration});
            }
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

    // Whether lengths read afresh are collected for a cache.
    void trackFresh(bool on) { tracking_ = on; }

private:
    // A helper: walks whole subfolders of the root with the root's cache
    // lengths, or with the promise of them while they load.
    struct Helper {};
    Walker(Helper, const Walker& root)
        : shared_(root.shared_), pool_(root.pool_), known_(root.known_), loading_(root.loading_),
          knownReady_(root.knownReady_), tracking_(root.tracking_), depth_(1) {}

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
                helper.settleKnown();
            });
        settleKnown();
        ++depth_;
        take(*this);
        --depth_;
        for (auto& t : threads) t.join();
        for (auto& helper : helpers) {
            fresh_.insert(fresh_.end(), std::make_move_iterator(helper.fresh_.begin()),
                          std::make_move_iterator(helper.fresh_.end()));
            met_.insert(met_.end(), helper.met_.begin(), helper.met_.end());
        }
        for (auto& sub : walked)
            if (sub && (!sub->tracks.empty() || !sub->subfolders.empty())) folder.subfolders.push_back(std::move(*sub));
    }

    // Whether the cache's lengths are in; the files met before are settled then.
    bool knownLoaded() {
        if (!knownReady_ && loading_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) settleKnown();
        return knownReady_;
    }

    // The cached length of the file at `path` if it is unchanged. The file
    // counts as met either way, so what no walker met is gone.
    std::optional<double> takeKnown(const std::string& path, const FileStamp& stamp) {
        const std::size_t entry = known_->find(path);
        if (entry == KnownLengths::npos) return std::nullopt;
        met_.push_back(entry);
        const KnownLength& known = known_->length(entry);
        if (known.stamp == stamp) return known.duration;
        return std::nullopt;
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
    LengthPool* pool_;
    KnownLengths ownKnown_;                   // the root walker's when known from the start
    const KnownLengths* known_ = &ownKnown_;  // shared by all walkers of a scan
    std::vector<std::size_t> met_;            // entries of known_ this walker met
    std::function<KnownLengths()> load_;      // the root walker's job until done
    std::promise<KnownLengths> knownPromise_;
    std::shared_future<KnownLengths> loading_;
    bool knownReady_ = true;
    std::vector<FreshLength> deferred_;  // regular files met while the cache's lengths were loading
    std::vector<FreshLength> fresh_;
    bool tracking_ = false;
    int depth_ = 0;
    unsigned helpers_ = 0;
};

ScannedFolder resolve(PendingFolder&& pending, const LengthPool* pool) {
    ScannedFolder folder;
    folder.name = std::move(pending.name);
    folder.path = pathToText(pending.path);
    folder.tracks.reserve(pending.tracks.size());
    for (auto& t : pending.tracks) {
        if (pool && t.slot != kNoSlot) t.track.duration = pool->length(t.slot);
        folder.tracks.push_back(std::move(t.track));
    }
    folder.subfolders.reserve(pending.subfolders.size());
    for (auto& s : pending.subfolders) folder.subfolders.push_back(resolve(std::move(s), pool));
    return folder;
}

}  // namespace

bool isSkippedDirectoryName(const std::string& directoryName) {
    const std::string lower = unicodeLower(directoryName);
    if (!lower.empty() && lower.front() == '.') return true;
    return std::find(std::begin(kSkippedDirectoryNames), std::end(kSkippedDirectoryNames), lower) !=
           std::end(kSkippedDirectoryNames);
}

bool isAudioFileName(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    const std::string ext = unicodeLower(std::string_view(fileName).substr(dot + 1));
    return std::find(std::begin(kAudioExtensions), std::end(kAudioExtensions), ext) != std::end(kAudioExtensions);
}

std::string trackNameFromFileName(std::string fileName) {
    const auto dot = fileName.rfind('.');
    if (dot != std::string::npos && dot != 0) fileName.resize(dot);
    std::replace(fileName.begin(), fileName.end(), '-', ' ');
    std::replace(fileName.begin(), fileName.end(), '_', ' ');
    return fileName;
}

Result<ScannedFolder> scanDirectory(const std::string& dirPath, const ScanOptions& options) {
    if (!platform::fileStatus(dirPath)) return Error{errors::kDirectoryDoesNotExist};
    const auto name = pathFileName(dirPath);
    if (!name) return Error{errors::kFailedToScanDirectory};

    unsigned threads = options.parseThreads;
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());

    std::optional<LengthPool> pool;
    if (threads > 1) pool.emplace(threads);
    WalkShared shared(pool ? &*pool : nullptr, options.progress,
                      options.warning ? options.warning : ScanWarningFn(platform::logWarning));
    LibraryCache* cache = options.cache && options.cache->usable() ? options.cache : nullptr;
    // With more than one core, the root's subfolders are walked on as many threads.
    Walker walker(shared, cache && !pool ? cache->lengthsUnder(dirPath) : KnownLengths{}, pool ? threads - 1 : 0);
    // With a pool, the cache's lengths are read while the helpers walk.
    if (cache && pool) walker.knownFrom([cache, &dirPath] { return cache->lengthsUnder(dirPath); });
    walker.trackFresh(cache != nullptr);
    auto root = walker.scan(dirPath, toUtf8Lossy(*name));
    walker.settleKnown();
    if (pool) pool->finish();
    shared.report(true);
    if (!root) return Error{errors::kFailedToScanDirectory};
    if (cache) {
        std::vector<std::pair<std::string, KnownLength>> fresh;
        fresh.reserve(walker.fresh().size());
        for (auto& f : walker.fresh())
            fresh.emplace_back(std::move(f.path), KnownLength{f.stamp, pool ? pool->length(f.slot) : f.duration});
        cache->recordScan(dirPath, fresh, walker.unseen());
    }
    ScannedFolder result = resolve(std::move(*root), pool ? &*pool : nullptr);
    // The root keeps the path exactly as it was given.
    result.path = pathToText(dirPath);
    return result;
}

}  // namespace tunova::commands

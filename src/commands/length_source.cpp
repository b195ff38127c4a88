#include "length_source.h"

#include <condition_variable>
#include <thread>
#include <utility>

#include "audio_length.h"

namespace tunova::commands {

// Lengths are read by a small pool while the walk goes on. Each file gets a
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

LengthSource::LengthSource(unsigned threads, LibraryCache* cache, std::string root)
    : cache_(cache), root_(std::move(root)) {
    if (threads > 1) pool_ = std::make_unique<LengthPool>(threads);
    // On one thread the walk waits for nothing else anyway, so the cache's
    // lengths are read before it begins.
    if (!cache_ || !pool_) load();
}

LengthSource::~LengthSource() = default;

void LengthSource::load() {
    std::call_once(loadOnce_, [this] {
        if (cache_) {
            // A cache that cannot be read is one that knows nothing, and the
            // scan is then not recorded in it.
            try {
                read_.emplace(cache_->lengthsUnder(root_));
            } catch (...) {
                read_.reset();
            }
        }
        loaded_.store(true, std::memory_order_release);
    });
}

LengthSource::Lane& LengthSource::lane() {
    std::lock_guard lock(lanesMutex_);
    lanes_.push_back(Lane(*this));
    return lanes_.back();
}

LengthTicket LengthSource::Lane::lengthOf(const std::string& path, const FileStamp& stamp, bool regular) {
    if (!regular) return {};
    if (!known_) {
        if (!source_->loaded_.load(std::memory_order_acquire)) {
            // Only a pool's walk begins before the cache's lengths are in.
            const LengthTicket ticket{0, source_->pool_->slot()};
            waiting_.push_back(File{path, stamp, ticket});
            return ticket;
        }
        settle();
    }
    if (const auto known = takeKnown(path, stamp)) return {*known};
    return readFresh(path, stamp);
}

void LengthSource::Lane::settle() {
    if (known_) return;
    source_->load();
    known_ = &source_->known();
    for (auto& file : waiting_) {
        if (const auto known = takeKnown(file.path, file.stamp)) {
            source_->pool_->set(file.ticket.slot, *known);
            continue;
        }
        source_->pool_->read(file.ticket.slot, file.path);
        if (source_->cache_) fresh_.push_back(std::move(file));
    }
    waiting_.clear();
}

std::optional<double> LengthSource::Lane::takeKnown(const std::string& path, const FileStamp& stamp) {
    const std::size_t entry = known_->find(path);
    if (entry == KnownLengths::npos) return std::nullopt;
    met_.push_back(entry);
    const KnownLength& known = known_->length(entry);
    if (known.stamp == stamp) return known.duration;
    return std::nullopt;
}

LengthTicket LengthSource::Lane::readFresh(std::string path, const FileStamp& stamp) {
    LengthTicket ticket;
    if (source_->pool_) {
        ticket.slot = source_->pool_->slot();
        source_->pool_->read(ticket.slot, path);
    } else {
        ticket.length = readAudioLength(path);
    }
    if (source_->cache_) fresh_.push_back(File{std::move(path), stamp, ticket});
    return ticket;
}

void LengthSource::finish() {
    // Walkers that met files while the cache's lengths were loading settle
    // them when they are done; this catches a lane whose walker did not.
    for (auto& lane : lanes_) lane.settle();
    if (pool_) pool_->finish();
}

double LengthSource::length(const LengthTicket& ticket) const {
    return ticket.slot == LengthTicket::kNoSlot ? ticket.length : pool_->length(ticket.slot);
}

void LengthSource::record() {
    if (!read_) return;
    const KnownLengths& known = read_->known();
    ScanChanges changes;
    std::vector<bool> met(known.size());
    std::size_t metCount = 0;
    for (auto& lane : lanes_) {
        for (auto& file : lane.fresh_)
            changes.fresh.emplace_back(std::move(file.path), KnownLength{file.stamp, length(file.ticket)});
        lane.fresh_.clear();
        for (const std::size_t entry : lane.met_) met[entry] = true;
        metCount += lane.met_.size();
    }
    // Each file is met once, so when as many were met as the cache knew, none is gone.
    if (metCount != known.size())
        for (std::size_t entry = 0; entry < met.size(); ++entry)
            if (!met[entry]) changes.gone.emplace_back(known.path(entry));
    FolderLengths read = std::move(*read_);
    read_.reset();
    cache_->recordScan(std::move(read), changes);
}

}  // namespace tunova::commands

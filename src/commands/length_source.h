#pragma once
// Where a scan's lengths come from. A file whose size, modification and change times
// the cache knows unchanged takes its length from there; the others are read
// from the files, by a small pool of threads while the walk goes on, or on
// the walking thread itself when the scan runs on one thread. Either way the
// lengths are only known once the walk is done, so the walk holds a ticket for
// each file and exchanges it afterwards.
//
// With a pool, the cache's lengths are read once the walk has begun (by the
// first walker to settle its lane, see Lane::settle), so the read adds no
// thread to those walking. Files met before then wait in their walker's lane
// and are settled when the lengths are in.

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "library_cache.h"

namespace tunova::commands {

class LengthPool;

// A file's length as the walk holds it: the length itself when it was known
// at once, else the number of the pool's slot that will hold it.
struct LengthTicket {
    static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
    double length = 0;
    std::size_t slot = kNoSlot;
};

class LengthSource {
public:
    // `threads` read the lengths: more than one make a pool of that many, one
    // leaves the reading to the walking threads. With a cache (usable, or
    // null for none), unchanged files under `root` take their lengths from it.
    LengthSource(unsigned threads, LibraryCache* cache, std::string root);
    ~LengthSource();
    LengthSource(const LengthSource&) = delete;
    LengthSource& operator=(const LengthSource&) = delete;

    // What one walking thread asks of the source; each walker has its own
    // lane, and only its thread uses it.
    class Lane {
    public:
        // The length of the file at `path` (the system's bytes) as it stands
        // at `stamp`. Only regular files are opened: opening a named pipe or
        // a device that happens to carry an audio extension could block the
        // scan, so any other file has length 0.
        LengthTicket lengthOf(const std::string& path, const FileStamp& stamp, bool regular);

        // Waits for the cache's lengths, reading them when no lane has begun
        // to, and settles the files this lane met before they were in.
        void settle();

    private:
        friend class LengthSource;
        explicit Lane(LengthSource& source) : source_(&source) {}

        // A file whose length was read afresh, or is waiting for the cache's
        // lengths (then its ticket names a slot).
        struct File {
            std::string path;
            FileStamp stamp;
            LengthTicket ticket;
        };

        // The cached length of the file at `path` if it is unchanged. The
        // file counts as met either way, so what no lane met is gone.
        std::optional<double> takeKnown(const std::string& path, const FileStamp& stamp);
        LengthTicket readFresh(std::string path, const FileStamp& stamp);

        LengthSource* source_;
        const KnownLengths* known_ = nullptr;  // the cache's lengths once this lane has seen them in
        std::vector<std::size_t> met_;         // their entries this lane met
        std::vector<File> waiting_;            // regular files met while they were loading
        std::vector<File> fresh_;              // lengths read afresh, for the cache
    };

    // A lane for a new walker.
    Lane& lane();

    // Waits for every length; call it once every walker is done.
    void finish();
    // The length a ticket stands for (after finish()).
    double length(const LengthTicket& ticket) const;
    // Hands the cache what the walk learnt: the lengths read afresh, and the
    // files it knew under the root that no walker met. Only after a walk that
    // went through the whole folder (after finish()); a failed one would make
    // every file look gone.
    void record();

private:
    // Reads the cache's lengths, once, on the thread that asks first.
    void load();
    const KnownLengths& known() const { return read_ ? read_->known() : nothing_; }

    LibraryCache* cache_;
    std::string root_;
    std::unique_ptr<LengthPool> pool_;
    std::once_flag loadOnce_;
    std::atomic<bool> loaded_{false};
    std::optional<FolderLengths> read_;  // nothing without a cache, or when it could not be read
    const KnownLengths nothing_;
    std::mutex lanesMutex_;
    std::deque<Lane> lanes_;  // a deque keeps each walker's reference valid as lanes are added
};

}  // namespace tunova::commands

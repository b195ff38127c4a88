#pragma once
// Tags of many files in one call, for the page's background tag pass. Files
// whose size, modification and change times are unchanged are answered from the
// library cache without being opened; the others are read (on a few threads)
// and stored there. The picture stays in the file: an answer only says that
// there is one, and the file's stamp lets the page address it.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "library_cache.h"

namespace tunova::commands {

struct TagBatchEntry {
    // The reason this file could not be read ("File not found", ...); the
    // other members are then empty.
    std::optional<std::string> error;
    CachedTags tags;
    FileStamp stamp;
    // The play length in seconds (0 when it cannot be read), when lengths
    // were asked for and the file could be read.
    std::optional<double> duration;
};

struct TagBatchOptions {
    LibraryCache* cache = nullptr;
    // Once this much time has gone on reading files, no further file is
    // started and the answer holds the files before it: a long batch must not
    // hold up the commands queued behind it. Answers from the cache are not
    // limited, and at least one file is always answered.
    std::chrono::milliseconds budget{250};
    // Threads that read files; 0 means one per core.
    unsigned threads = 0;
    // Whether each answer carries the file's play length too. The cache
    // holds no lengths for single files, so every file is then opened, also
    // one whose tags the cache knows; such reads count against the budget.
    bool lengths = false;
};

// Answers for the first files of `paths` (the system's bytes), in order: all
// of them, or fewer when the budget ran out.
std::vector<TagBatchEntry> readTagBatch(const std::vector<std::string>& paths, const TagBatchOptions& options = {});

}  // namespace tunova::commands

#include "tag_batch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include "audio_length.h"
#include "metadata.h"
#include "platform.h"

namespace tunova::commands {

namespace {

CachedTags fromFile(FileTags&& read) {
    CachedTags tags;
    tags.title = std::move(read.title);
    tags.artist = std::move(read.artist);
    tags.album = std::move(read.album);
    tags.lyrics = std::move(read.lyrics);
    tags.hasPicture = read.picture.has_value();
    return tags;
}

}  // namespace

std::vector<TagBatchEntry> readTagBatch(const std::vector<std::string>& paths, const TagBatchOptions& options) {
    LibraryCache* cache = options.cache && options.cache->usable() ? options.cache : nullptr;
    std::vector<TagBatchEntry> entries(paths.size());
    // Indexes of the files that must be opened, in order, and for each
    // whether its tags came from the cache (only its length is then read).
    std::vector<std::size_t> toRead;
    std::vector<bool> tagsKnown(paths.size(), false);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        TagBatchEntry& entry = entries[i];
        // The same checks, in the same order, as the one-file command.
        const auto status = platform::fileStatus(paths[i]);
        if (!status) {
            entry.error = errors::kFileNotFound;
            continue;
        }
        if (status.value().kind == platform::FileKind::Directory) {
            entry.error = osErrorText(EISDIR);
            continue;
        }
        if (status.value().kind != platform::FileKind::Regular) {
            entry.error = errors::kNotARegularFile;
            continue;
        }
        // The stamp is taken before the file is read, so a change made while
        // it is read shows as a changed file next time.
        entry.stamp = FileStamp{status.value().size, status.value().modifiedNs, status.value().changedNs};
        if (cache) {
            if (auto known = cache->tags(paths[i], entry.stamp)) {
                entry.tags = std::move(*known);
                tagsKnown[i] = true;
                if (!options.lengths) continue;
            }
        }
        toRead.push_back(i);
    }

    // Files are taken in order, so the files started always form a prefix of
    // toRead, and the answer can end right before the first one not started.
    const auto deadline = std::chrono::steady_clock::now() + options.budget;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        while (true) {
            const std::size_t k = next.load();
            if (k >= toRead.size()) return;
            if (k > 0 && std::chrono::steady_clock::now() >= deadline) return;
            std::size_t expected = k;
            if (!next.compare_exchange_weak(expected, k + 1)) continue;
            const std::size_t i = toRead[k];
            TagBatchEntry& entry = entries[i];
            if (!tagsKnown[i]) {
                auto read = readFileTags(paths[i]);
                if (!read) {
                    entry.error = read.error();
                    continue;
                }
                entry.tags = fromFile(std::move(read).value());
            }
            if (options.lengths) entry.duration = readAudioLength(paths[i]);
        }
    };
    unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, toRead.size()));
    if (threads <= 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
        for (auto& t : pool) t.join();
    }

    const std::size_t started = std::min(next.load(), toRead.size());
    const std::size_t answered = started < toRead.size() ? toRead[started] : paths.size();
    if (cache) {
        std::vector<std::pair<std::string, std::pair<FileStamp, CachedTags>>> store;
        for (std::size_t k = 0; k < started; ++k) {
            const TagBatchEntry& entry = entries[toRead[k]];
            if (!entry.error && !tagsKnown[toRead[k]]) store.push_back({paths[toRead[k]], {entry.stamp, entry.tags}});
        }
        cache->storeTags(store);
    }
    entries.resize(answered);
    return entries;
}

}  // namespace tunova::commands

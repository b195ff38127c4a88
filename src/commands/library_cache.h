#pragma once
// What the player already knows about the files of a music library: each
// file's length and tags, keyed by its path and valid while its size,
// modification time and change time stay the same (the change time because a
// tag editor may put the old modification time back after writing). A start-up rescan of an unchanged library
// then opens no audio file, and the tag pass answers from here.
//
// The store is an SQLite database in the user's cache folder. It is only ever
// a shortcut: a lookup that misses reads the file, so a cache that is damaged,
// locked by someone else, of another program or of an older layout is thrown
// away and made anew, and a cache that cannot be made at all leaves every
// command working as if there were none. Nothing here fails a command.
//
// Paths are the system's bytes (platform.h). One thread at a time.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "known_lengths.h"

namespace tunova::commands {

// A file's tags as the tag pass needs them: the texts, and whether there is
// an embedded picture (its bytes stay in the file and are served from there).
struct CachedTags {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> lyrics;
    bool hasPicture = false;
    bool operator==(const CachedTags&) const = default;
};

// The lengths the cache knew under a folder when its scan began. Only the
// cache makes one (lengthsUnder), and recording the scan (recordScan) takes it
// back: a scan is always recorded against what was read for it, and what
// changed is judged by that.
class FolderLengths {
public:
    FolderLengths(FolderLengths&&) noexcept = default;
    FolderLengths& operator=(FolderLengths&&) noexcept = default;
    FolderLengths(const FolderLengths&) = delete;
    FolderLengths& operator=(const FolderLengths&) = delete;

    const KnownLengths& known() const { return known_; }

private:
    friend class LibraryCache;
    FolderLengths(std::string root, KnownLengths known, bool packed)
        : root_(std::move(root)), known_(std::move(known)), packed_(packed) {}

    std::string root_;  // the folder's key
    KnownLengths known_;
    // Whether they came from the folder's packed lengths (and those were
    // sound): a scan that changes nothing then leaves them as they are.
    bool packed_ = false;
};

// What a scan found that the cache did not know: lengths read afresh (with
// each file's stamp), and the paths of files it knew that are gone.
struct ScanChanges {
    std::vector<std::pair<std::string, KnownLength>> fresh;
    std::vector<std::string> gone;
};

class LibraryCache {
public:
    // The cache in `file` (its folder is made when missing). Never fails;
    // see usable().
    explicit LibraryCache(std::string file);
    ~LibraryCache();
    LibraryCache(const LibraryCache&) = delete;
    LibraryCache& operator=(const LibraryCache&) = delete;

    // False when no database could be opened or made: lookups then miss and
    // stores do nothing.
    bool usable() const { return db_ != nullptr; }
    const std::string& file() const { return file_; }

    // Lengths of every file known under the folder `root` (not the folder
    // itself), by path: as the folder's last scan packed them when there are
    // such, else from the files' rows.
    FolderLengths lengthsUnder(const std::string& root);

    // After a scan of the folder whose lengths `read` holds: stores the
    // lengths read afresh, forgets the files under it that the scan no longer
    // found, and remembers the folder among the recently scanned ones. Files
    // outside the few most recently scanned folders are forgotten too, so the
    // cache never outgrows the libraries in use. Packs the folder's lengths
    // for its next rescan unless nothing changed since they were read packed.
    void recordScan(FolderLengths read, const ScanChanges& changes);

    // The tags of the file at `path` if they were stored for this very stamp.
    std::optional<CachedTags> tags(const std::string& path, const FileStamp& stamp);
    // Stores the tags read from each file (its path, and its stamp when it
    // was read).
    void storeTags(const std::vector<std::pair<std::string, std::pair<FileStamp, CachedTags>>>& items);

    // How many files the cache holds (for tests and the benchmark).
    std::size_t size();

    // How many folders' files are kept (the most recently scanned ones).
    static constexpr int kKeptRoots = 4;

private:
    // The open database with the statements prepared on it.
    struct Connection;

    bool openFresh();
    bool tryOpen();
    // Called after an SQLite error: a damaged or foreign file is replaced by
    // an empty cache. Other errors (a busy database) just skip the step.
    void failed(int code);

    std::string file_;
    std::unique_ptr<Connection> db_;
};

}  // namespace tunova::commands

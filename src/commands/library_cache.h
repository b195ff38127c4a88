#pragma once
// What the player already knows about the files of a music library: each
// file's length and tags, keyed by its path and valid while its size and
// modification time stay the same. A start-up rescan of an unchanged library
// then opens no audio file, and the tag pass answers from here.
//
// The store is an SQLite database in the user's cache folder. It is only ever
// a shortcut: a lookup that misses reads the file, so a cache that is damaged,
// locked by someone else, of another program or of an older layout is thrown
// away and made anew, and a cache that cannot be made at all leaves every
// command working as if there were none. Nothing here fails a command.
//
// Paths are the system's bytes (platform.h). One thread at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tunova::commands {

// The identity of a file's content as far as the cache is concerned.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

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

// One file's length as the scan stores it.
struct KnownLength {
    FileStamp stamp;
    double duration = 0;
};

// The lengths known for the files under a folder, found by path. A rescan
// loads ten thousand of them at once and looks up every file it meets, so
// they live in one block of text with a flat index instead of a node and a
// string each.
class KnownLengths {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Adds a file; paths are unique. Call index() after the last one.
    void add(std::string_view path, const KnownLength& length);
    // Makes find() see everything added.
    void index();

    // The number of the entry for `path`, or npos.
    std::size_t find(std::string_view path) const;
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::string_view path(std::size_t entry) const;
    const KnownLength& length(std::size_t entry) const { return entries_[entry].length; }

    // Every entry in one block of bytes, and back: nothing when the bytes are
    // not such a block. The block is only read by the program that wrote it.
    std::string pack() const;
    static std::optional<KnownLengths> unpack(std::string_view bytes);

private:
    struct Entry {
        std::size_t offset;  // of the path in text_
        std::size_t size;
        KnownLength length;
    };
    std::string text_;
    std::vector<Entry> entries_;
    // Open addressing over a power-of-two table: entry number + 1, 0 when free.
    std::vector<std::uint32_t> slots_;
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
    KnownLengths lengthsUnder(const std::string& root);

    // After a scan of `root`: stores the lengths read afresh, forgets the
    // files under it that the scan no longer found, and remembers the folder
    // among the recently scanned ones. Files outside the few most recently
    // scanned folders are forgotten too, so the cache never outgrows the
    // libraries in use. Packs the folder's lengths for its next rescan unless
    // nothing changed since lengthsUnder() read them packed.
    void recordScan(const std::string& root, const std::vector<std::pair<std::string, KnownLength>>& fresh,
                    const std::vector<std::string>& gone);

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
    // Reads the lengths under `root` row by row into `known`; an SQLite code.
    int readLengths(const std::string& root, KnownLengths& known);
    bool openFresh();
    bool tryOpen();
    void close();
    // Called after an SQLite error: a damaged or foreign file is replaced by
    // an empty cache. Other errors (a busy database) just skip the step.
    void failed(int code);
    sqlite3_stmt* prepare(const char* sql);

    std::string file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* tagsQuery_ = nullptr;
    // The folder whose packed lengths the last lengthsUnder() read (empty when
    // it read rows): a scan of it that changes nothing leaves them as they are.
    std::string packedRoot_;
};

}  // namespace tunova::commands

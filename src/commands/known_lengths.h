#pragma once
// The lengths a scan already knows: each file's length with the stamp it was
// read at, found by path, and packed into one block of bytes for the cache.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tunova::commands {

// The identity of a file's content as far as the cache is concerned: its
// size, modification time and change time (platform::FileStatus).
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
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

}  // namespace tunova::commands

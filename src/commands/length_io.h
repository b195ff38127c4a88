#pragma once
// Helpers shared by the length readers: a forward-only reader for the formats
// whose length can only be counted, and byte-order helpers.

#include <cstdint>
#include <string>

namespace tunova::commands {

class ReadOnlyFile;

// Reads a file front to back in large blocks, so that a reader which must
// walk the whole stream (counting frames) reads every byte once, in order,
// whatever the size of the units it steps over.
class SequentialReader {
public:
    explicit SequentialReader(const ReadOnlyFile& file);

    // Pointer to `length` bytes at `offset`, or nullptr when fewer remain in
    // the file; valid until the next call. A request up to 16 KiB before the
    // furthest one so far is served from memory; one further back reads again.
    const unsigned char* at(std::uint64_t offset, std::size_t length);

private:
    const ReadOnlyFile& file_;
    std::string buffer_;
    std::uint64_t bufferOffset_ = 0;
    std::size_t bufferLength_ = 0;
};

inline std::uint32_t be16(const unsigned char* p) { return (std::uint32_t(p[0]) << 8) | p[1]; }
inline std::uint32_t be24(const unsigned char* p) { return (std::uint32_t(p[0]) << 16) | be16(p + 1); }
inline std::uint32_t be32(const unsigned char* p) { return (std::uint32_t(p[0]) << 24) | be24(p + 1); }
inline std::uint64_t be64(const unsigned char* p) { return (std::uint64_t(be32(p)) << 32) | be32(p + 4); }
inline std::uint32_t le16(const unsigned char* p) { return (std::uint32_t(p[1]) << 8) | p[0]; }
inline std::uint32_t le32(const unsigned char* p) { return (le16(p + 2) << 16) | le16(p); }

}  // namespace tunova::commands

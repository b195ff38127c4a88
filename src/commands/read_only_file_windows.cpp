// Read-only access to a file with its start and end held in memory, on
// Windows (see read_only_file.h): positioned reads through ReadFile.

#include <io.h>

#include <cstring>

#include "platform.h"
#include "platform_windows.h"
#include "read_only_file.h"

namespace tunova::commands {

namespace {
// A file of up to 24 KiB fits in memory whole, as head and tail together; of a larger one the
// middle is read from disk on demand.
constexpr std::size_t kHeadSize = 16 * 1024;
constexpr std::size_t kTailSize = 8 * 1024;

// Returns the number of bytes read, which is below `length` when the file ends early or a read
// fails; the two cases look the same to the caller.
std::size_t preadAll(int fd, char* into, std::size_t length, std::uint64_t offset) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    std::size_t done = 0;
    while (done < length) {
        // Each round passes its own offset, split into two 32-bit halves, so the read does not
        // depend on where the handle's file pointer stands.
        OVERLAPPED at{};
        const std::uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD n = 0;
        // ReadFile counts in 32 bits, so a round asks for at most 1 GiB and the cast cannot cut
        // the length short.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(length - done, 1u << 30));
        if (!ReadFile(handle, into + done, chunk, &n, &at) || n == 0) break;
        done += n;
    }
    return done;
}
}  // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& path) : path_(path) {
    // Only a regular file opens; others may go on using it meanwhile.
    auto opened = platform::openRegularFile(path);
    if (!opened) return;
    fd_ = opened.value();
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(reinterpret_cast<HANDLE>(_get_osfhandle(fd_)), &size)) {
        platform::closeFile(fd_);
        // With -1 here, read() returns 0 and the destructor does not close the descriptor a second
        // time.
        fd_ = -1;
        return;
    }
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    head_.resize(size_ < kHeadSize ? static_cast<std::size_t>(size_) : kHeadSize);
    // Shrinks the head to what was really read, since read() trusts its size.
    head_.resize(preadAll(fd_, head_.data(), head_.size(), 0));
    if (size_ > head_.size()) {
        const std::uint64_t rest = size_ - head_.size();
        // The tail never overlaps the head: for 20 KiB, the head takes 16 KiB, the tail the
        // remaining 4 KiB from offset 16384.
        const std::size_t tailLength = rest < kTailSize ? static_cast<std::size_t>(rest) : kTailSize;
        tailOffset_ = size_ - tailLength;
        tail_.resize(tailLength);
        tail_.resize(preadAll(fd_, tail_.data(), tailLength, tailOffset_));
    }
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0) platform::closeFile(fd_);
}

std::size_t ReadOnlyFile::read(std::uint64_t offset, char* into, std::size_t length) const {
    if (fd_ < 0 || offset >= size_) return 0;
    if (offset + length > size_) length = static_cast<std::size_t>(size_ - offset);
    if (offset + length <= head_.size()) {
        std::memcpy(into, head_.data() + offset, length);
        return length;
    }
    // A range that runs from the head into the tail matches neither test and goes to disk.
    if (!tail_.empty() && offset >= tailOffset_ && offset + length <= tailOffset_ + tail_.size()) {
        std::memcpy(into, tail_.data() + (offset - tailOffset_), length);
        return length;
    }
    return preadAll(fd_, into, length, offset);
}

TagLibPath tagLibPath(const std::string& path) { return platform::windows::systemPath(path); }

TagLib::ByteVector ReadOnlyStream::readBlock(unsigned long length) {
    const std::uint64_t size = file_.size() - start_;
    if (position_ < 0 || static_cast<std::uint64_t>(position_) >= size || length == 0) return TagLib::ByteVector();
    const std::uint64_t available = size - static_cast<std::uint64_t>(position_);
    const auto wanted = static_cast<std::size_t>(length < available ? length : available);
    TagLib::ByteVector block(static_cast<unsigned int>(wanted), '\0');
    const std::size_t got = file_.read(start_ + static_cast<std::uint64_t>(position_), block.data(), wanted);
    if (got < wanted) block.resize(static_cast<unsigned int>(got));
    // Moves on by the bytes read, not those asked for, so a short read skips nothing.
    position_ += static_cast<long>(got);
    return block;
}

// Positions count from `start_`, not from the file's first byte. An offset from the end is added,
// so with 1000 bytes, -128 gives 872. A target before the start becomes 0; one past the end is
// kept, and readBlock() then returns an empty block.
void ReadOnlyStream::seek(long offset, Position p) {
    long base = 0;
    if (p == Current)
        base = position_;
    else if (p == End)
        base = static_cast<long>(file_.size() - start_);
    const long target = base + offset;
    position_ = target < 0 ? 0 : target;
}

}  // namespace tunova::commands

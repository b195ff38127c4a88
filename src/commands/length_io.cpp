#include "length_io.h"

#include <cstring>

#include "read_only_file.h"

namespace tunova::commands {

namespace {
constexpr std::size_t kBlockSize = 256 * 1024;
// How far a reader may step back from its furthest request: enough for a
// frame reader that looks at the next frame's header and then resumes its
// byte-by-byte search for a frame start.
constexpr std::size_t kLookBehind = 16 * 1024;
}  // namespace

SequentialReader::SequentialReader(const ReadOnlyFile& file) : file_(file) {}

const unsigned char* SequentialReader::at(std::uint64_t offset, std::size_t length) {
    if (offset >= bufferOffset_ && offset + length <= bufferOffset_ + bufferLength_)
        return reinterpret_cast<const unsigned char*>(buffer_.data()) + (offset - bufferOffset_);
    if (offset >= file_.size() || length > file_.size() - offset) return nullptr;
    // Slide the window forward, keeping the bytes just before `offset` that
    // were already read, so that every byte of the file is read only once.
    const std::uint64_t oldEnd = bufferOffset_ + bufferLength_;
    std::uint64_t keepFrom = offset > kLookBehind ? offset - kLookBehind : 0;
    if (keepFrom < bufferOffset_) keepFrom = bufferOffset_;
    std::size_t kept = 0;
    if (offset >= bufferOffset_ && keepFrom < oldEnd) {
        kept = static_cast<std::size_t>(oldEnd - keepFrom);
        std::memmove(buffer_.data(), buffer_.data() + (keepFrom - bufferOffset_), kept);
        bufferOffset_ = keepFrom;
    } else {
        bufferOffset_ = offset;
    }
    // Keep the block large even when one request is small, so a walk over
    // small frames costs one read per block, not one per frame.
    const std::size_t wanted =
        static_cast<std::size_t>(offset - bufferOffset_) + (length > kBlockSize ? length : kBlockSize);
    if (buffer_.size() < wanted) buffer_.resize(wanted);
    bufferLength_ = kept + file_.read(bufferOffset_ + kept, buffer_.data() + kept, wanted - kept);
    if (offset + length > bufferOffset_ + bufferLength_) return nullptr;
    return reinterpret_cast<const unsigned char*>(buffer_.data()) + (offset - bufferOffset_);
}

}  // namespace tunova::commands

#include "length_flac.h"

#include <string.h>  // memrchr (glibc)

#include <string>

#include "length_io.h"
#include "read_only_file.h"

namespace tunova::commands {

namespace {

// The last `byte` among the first `size` bytes at `data`.
const void* lastByte(const unsigned char* data, unsigned char byte, std::size_t size) {
#ifdef _WIN32
    while (size > 0)
        if (data[--size] == byte) return data + size;
    return nullptr;
#else
    return ::memrchr(data, byte, size);
#endif
}

struct StreamInfo {
    std::uint32_t minBlockSize = 0;
    std::uint32_t maxBlockSize = 0;
    std::uint32_t maxFrameSize = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;
    std::uint32_t bitsPerSample = 0;
};

StreamInfo parseStreamInfo(const unsigned char* s) {
    StreamInfo info;
    info.minBlockSize = be16(s);
    info.maxBlockSize = be16(s + 2);
    info.maxFrameSize = be24(s + 7);
    info.sampleRate = (std::uint32_t(s[10]) << 12) | (std::uint32_t(s[11]) << 4) | (s[12] >> 4);
    info.channels = ((s[12] >> 1) & 7) + 1;
    info.bitsPerSample = ((std::uint32_t(s[12] & 1) << 4) | (s[13] >> 4)) + 1;
    return info;
}

struct FrameHeader {
    bool variable = false;     // numbered by sample, not by frame
    std::uint64_t number = 0;  // frame number, or first sample's number
    std::uint32_t blockSize = 0;
};

std::uint8_t crc8(const unsigned char* data, std::size_t length) {
    std::uint8_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

// The longest frame header: 4 fixed bytes, a 7-byte number, 2 bytes of block
// size, 2 of sample rate and the CRC.
constexpr std::size_t kMaxHeader = 16;

// Decodes the frame header at `p` (with `n` bytes available) when it is
// well formed, passes its CRC and agrees with STREAMINFO.
std::optional<FrameHeader> parseFrameHeader(const unsigned char* p, std::size_t n, const StreamInfo& info) {
    if (n < 6 || p[0] != 0xFF || (p[1] & 0xFE) != 0xF8) return std::nullopt;
    const int blockCode = p[2] >> 4;
    const int rateCode = p[2] & 0x0F;
    const int channelCode = p[3] >> 4;
    const int sizeCode = (p[3] >> 1) & 7;
    if (blockCode == 0 || rateCode == 15 || channelCode > 10 || sizeCode == 3 || (p[3] & 1)) return std::nullopt;
    const std::uint32_t channels = channelCode < 8 ? channelCode + 1 : 2;
    if (channels != info.channels) return std::nullopt;
    constexpr std::uint32_t kSizes[8] = {0, 8, 12, 0, 16, 20, 24, 32};
    if (sizeCode != 0 && kSizes[sizeCode] != info.bitsPerSample) return std::nullopt;

    FrameHeader header;
    header.variable = p[1] & 1;
    // The number is coded like UTF-8, extended to 7 bytes (36 bits).
    std::size_t at = 4;
    const unsigned char lead = p[at++];
    int extra = 0;
    std::uint64_t number = 0;
    if (lead < 0x80)
        number = lead;
    else if ((lead & 0xE0) == 0xC0)
        extra = 1, number = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        extra = 2, number = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        extra = 3, number = lead & 0x07;
    else if ((lead & 0xFC) == 0xF8)
        extra = 4, number = lead & 0x03;
    else if ((lead & 0xFE) == 0xFC)
        extra = 5, number = lead & 0x01;
    else if (lead == 0xFE)
        extra = 6, number = 0;
    else
        return std::nullopt;
    if (!header.variable && extra > 5) return std::nullopt;  // frame numbers have at most 31 bits
    for (int i = 0; i < extra; ++i) {
        if (at >= n || (p[at] & 0xC0) != 0x80) return std::nullopt;
        number = (number << 6) | (p[at++] & 0x3F);
    }
    header.number = number;

    if (blockCode == 1)
        header.blockSize = 192;
    else if (blockCode <= 5)
        header.blockSize = 576u << (blockCode - 2);
    else if (blockCode == 6) {
        if (at + 1 > n) return std::nullopt;
        header.blockSize = p[at++] + 1u;
    } else if (blockCode == 7) {
        if (at + 2 > n) return std::nullopt;
        header.blockSize = be16(p + at) + 1u;
        at += 2;
    } else
        header.blockSize = 256u << (blockCode - 8);

    constexpr std::uint32_t kRates[12] = {0,     88200, 176400, 192000, 8000,  16000,
                                          22050, 24000, 32000,  44100,  48000, 96000};
    std::uint32_t rate = 0;
    if (rateCode == 0)
        rate = info.sampleRate;
    else if (rateCode < 12)
        rate = kRates[rateCode];
    else if (rateCode == 12) {
        if (at + 1 > n) return std::nullopt;
        rate = p[at++] * 1000u;
    } else {
        if (at + 2 > n) return std::nullopt;
        rate = be16(p + at) * (rateCode == 13 ? 1u : 10u);
        at += 2;
    }
    if (rate != info.sampleRate) return std::nullopt;
    if (at >= n || crc8(p, at) != p[at]) return std::nullopt;
    return header;
}

}  // namespace

namespace {

struct LastFrame {
    std::uint64_t start = 0;  // first sample
    std::uint64_t end = 0;    // one past its last sample
};

// The last frame header within `searchSpan` bytes of the end of the file.
std::optional<LastFrame> findLastFrame(const ReadOnlyFile& file, std::uint64_t framesOffset, const StreamInfo& info,
                                       std::uint64_t searchSpan) {
    // The first frame tells how frames are numbered and, for numbering by
    // frame, the block size every frame but the last one has.
    unsigned char head[kMaxHeader];
    const std::size_t headLength = file.read(framesOffset, reinterpret_cast<char*>(head), sizeof head);
    const auto first = parseFrameHeader(head, headLength, info);
    if (!first) return std::nullopt;
    const std::uint64_t fixedBlock = first->blockSize;

    const std::uint64_t stop = file.size() - framesOffset > searchSpan ? file.size() - searchSpan : framesOffset;
    constexpr std::size_t kWindow = 64 * 1024;
    std::string window;
    std::uint64_t windowEnd = file.size();
    while (windowEnd > stop) {
        const std::uint64_t windowStart = windowEnd - stop > kWindow ? windowEnd - kWindow : stop;
        // Each window reaches a header's length into the one after it, so a
        // header that straddles the boundary is still seen whole.
        const std::uint64_t readEnd = windowEnd + kMaxHeader < file.size() ? windowEnd + kMaxHeader : file.size();
        window.resize(static_cast<std::size_t>(readEnd - windowStart));
        window.resize(file.read(windowStart, window.data(), window.size()));
        const auto* data = reinterpret_cast<const unsigned char*>(window.data());
        std::size_t searched = static_cast<std::size_t>(windowEnd - windowStart);
        while (const void* sync = lastByte(data, 0xFF, searched)) {
            const std::size_t i = static_cast<std::size_t>(static_cast<const unsigned char*>(sync) - data);
            searched = i;
            const auto last = parseFrameHeader(data + i, window.size() - i, info);
            if (!last || last->variable != first->variable) continue;
            const std::uint64_t start = last->variable ? last->number : last->number * fixedBlock;
            return LastFrame{start, start + last->blockSize};
        }
        windowEnd = windowStart;
    }
    return std::nullopt;
}

std::uint64_t totalSamples(const unsigned char* s) { return (std::uint64_t(s[13] & 0x0F) << 32) | be32(s + 14); }

}  // namespace

std::optional<double> flacLengthFromLastFrame(const ReadOnlyFile& file, std::uint64_t framesOffset,
                                              const unsigned char* streamInfo) {
    const StreamInfo info = parseStreamInfo(streamInfo);
    if (info.sampleRate == 0 || framesOffset >= file.size()) return std::nullopt;
    // No further back than the largest frame could reach.
    const std::uint64_t frameBound = info.maxFrameSize != 0
                                         ? info.maxFrameSize
                                         : std::uint64_t(info.maxBlockSize ? info.maxBlockSize : 65535) *
                                                   info.channels * ((info.bitsPerSample + 7) / 8) +
                                               1024;
    const auto last = findLastFrame(file, framesOffset, info, 2 * frameBound + 65536);
    if (!last) return std::nullopt;
    return static_cast<double>(last->end) / info.sampleRate;
}

std::optional<double> flacLengthIfCut(const ReadOnlyFile& file, std::uint64_t framesOffset,
                                      const unsigned char* streamInfo) {
    const StreamInfo info = parseStreamInfo(streamInfo);
    const std::uint64_t total = totalSamples(streamInfo);
    if (info.sampleRate == 0 || total == 0 || framesOffset >= file.size()) return std::nullopt;
    // The tail the file reader holds; further only as far as the largest
    // frame STREAMINFO announces, so a whole file costs no extra reading.
    constexpr std::uint64_t kTail = 8 * 1024;
    std::optional<LastFrame> last = findLastFrame(file, framesOffset, info, kTail);
    if (!last && info.maxFrameSize > kTail)
        last = findLastFrame(file, framesOffset, info, info.maxFrameSize + kMaxHeader);
    if (!last || last->end >= total) return std::nullopt;
    // Frames are missing after this one, and this one is cut: the audio that
    // decodes ends where it starts.
    return static_cast<double>(last->start) / info.sampleRate;
}

}  // namespace tunova::commands

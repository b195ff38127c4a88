#include "length_mpeg.h"

#include <cstring>
#include <utility>
#include <string_view>

#include "length_io.h"
#include "read_only_file.h"

namespace tunova::commands {

namespace {

// Bit rates in kbit/s by [MPEG-1 ? 0 : 1][layer - 1][index].
constexpr int kBitrates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};
constexpr int kSampleRates[3] = {44100, 48000, 32000};  // MPEG-1; halved for 2, quartered for 2.5

// The largest frame any header can describe: MPEG-1 layer II at 384 kbit/s
// and 32 kHz, 1728 bytes plus a padding slot.
constexpr std::uint32_t kMaxFrameLength = 1732;

bool sameStream(const MpegFrameHeader& a, const MpegFrameHeader& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

struct Frame {
    std::uint64_t offset = 0;
    MpegFrameHeader header;
};

// A frame start inside `data` (a window of the file at `base`): a header whose
// successor, where its length says, is a header of the same stream. Checking
// two headers keeps stray sync bits inside audio data from passing as a frame.
std::optional<Frame> findFrameIn(const unsigned char* data, std::size_t size, std::uint64_t base,
                                 const MpegFrameHeader* like) {
    for (std::size_t i = 0; i + 4 <= size; ++i) {
        if (data[i] != 0xFF) continue;
        const auto h = parseMpegFrameHeader(data + i);
        if (!h || (like && !sameStream(*h, *like))) continue;
        const std::size_t next = i + h->frameLength;
        if (next + 4 > size) break;  // the successor lies outside the window
        const auto n = parseMpegFrameHeader(data + next);
        if (n && sameStream(*h, *n)) return Frame{base + i, *h};
    }
    return std::nullopt;
}

// Enough bytes to hold two whole frames wherever a window starts.
constexpr std::size_t kProbe = 2 * kMaxFrameLength + 8;

std::optional<Frame> findFrameAt(const ReadOnlyFile& file, std::uint64_t offset, const MpegFrameHeader* like) {
    char buffer[kProbe];
    const std::size_t n = file.read(offset, buffer, kProbe);
    return findFrameIn(reinterpret_cast<const unsigned char*>(buffer), n, offset, like);
}

// The first frame at or after `offset`. Like TagLib, some junk between the
// tag and the first frame is allowed; nearly always the frame is right there,
// so the search starts with one small window.
std::optional<Frame> findFirstFrame(const ReadOnlyFile& file, std::uint64_t offset) {
    constexpr std::uint64_t kSearch = 64 * 1024;
    for (std::uint64_t at = offset; at < offset + kSearch && at < file.size(); at += kProbe - 8)
        if (auto frame = findFrameAt(file, at, nullptr)) return frame;
    return std::nullopt;
}

// What the first frame says about the whole stream, when it is an index
// frame (Xing or Info from LAME and most encoders, VBRI from Fraunhofer's).
struct Index {
    std::uint32_t frames = 0;  // 0: not given
    std::uint32_t bytes = 0;   // 0: not given
};

std::optional<Index> readIndex(const ReadOnlyFile& file, const Frame& first) {
    unsigned char data[kMaxFrameLength];
    const std::size_t n = file.read(first.offset, reinterpret_cast<char*>(data), first.header.frameLength);
    const auto has = [&](std::size_t at, std::string_view tag) {
        return at + tag.size() <= n && std::memcmp(data + at, tag.data(), tag.size()) == 0;
    };
    // The Xing block follows the side information, whose size depends on the
    // version and the channel count.
    const std::size_t sideInfo =
        first.header.version == 10 ? (first.header.mono ? 17 : 32) : (first.header.mono ? 9 : 17);
    const std::size_t xing = 4 + sideInfo;
    if (has(xing, "Xing") || has(xing, "Info")) {
        Index index;
        if (xing + 8 > n) return index;
        const std::uint32_t flags = be32(data + xing + 4);
        std::size_t at = xing + 8;
        if ((flags & 1) && at + 4 <= n) {
            index.frames = be32(data + at);
            at += 4;
        }
        if ((flags & 2) && at + 4 <= n) index.bytes = be32(data + at);
        return index;
    }
    const std::size_t vbri = 4 + 32;
    if (has(vbri, "VBRI") && vbri + 18 <= n) return Index{be32(data + vbri + 14), be32(data + vbri + 10)};
    return std::nullopt;
}

// The shortest and the longest frame a stream like `header` can have.
std::pair<std::uint32_t, std::uint32_t> frameLengthRange(const MpegFrameHeader& header) {
    const int table = header.version == 10 ? 0 : 1;
    const auto length = [&](int bitrate) {
        const std::uint64_t bits = std::uint64_t(bitrate) * 1000;
        if (header.layer == 1) return static_cast<std::uint32_t>(12 * bits / header.sampleRate * 4);
        return static_cast<std::uint32_t>((header.layer == 3 && header.version != 10 ? 72 : 144) * bits /
                                          header.sampleRate);
    };
    return {length(kBitrates[table][header.layer - 1][1]), length(kBitrates[table][header.layer - 1][14]) + 4};
}

// Where the audio ends: before an ID3v1 tag and an APE tag at the end.
std::uint64_t audioEnd(const ReadOnlyFile& file) {
    std::uint64_t end = file.size();
    char tag[32];
    if (end >= 128 && file.read(end - 128, tag, 3) == 3 && std::string_view(tag, 3) == "TAG") end -= 128;
    if (end >= 32 && file.read(end - 32, tag, 32) == 32 && std::string_view(tag, 8) == "APETAGEX") {
        const auto* t = reinterpret_cast<const unsigned char*>(tag);
        const std::uint64_t size = le32(t + 12) + ((le32(t + 20) & 0x80000000u) ? 32 : 0);
        if (size <= end) end -= size;
    }
    return end;
}

// True when frames sampled at the start, at three places inside and at the
// end of the stream do not all share the first audio frame's bit rate. A
// constant-bit-rate file passes with a few small reads, most of them served
// from the head and tail the file reader holds already.
bool bitrateVaries(const ReadOnlyFile& file, const Frame& firstAudio, std::uint64_t end) {
    const MpegFrameHeader& like = firstAudio.header;
    // The first frames, one after another, from one read.
    char start[8 * 1024];
    const std::size_t startLength = file.read(firstAudio.offset, start, sizeof start);
    for (std::size_t pos = 0; pos + 4 <= startLength && firstAudio.offset + pos + 4 <= end;) {
        const auto header = parseMpegFrameHeader(reinterpret_cast<const unsigned char*>(start) + pos);
        if (!header || !sameStream(*header, like)) break;
        if (header->bitrate != like.bitrate) return true;
        pos += header->frameLength;
    }
    const std::uint64_t span = end - firstAudio.offset;
    if (span <= kProbe) return false;
    const std::uint64_t probes[] = {firstAudio.offset + span / 4, firstAudio.offset + span / 2,
                                    firstAudio.offset + span / 4 * 3, end - kProbe};
    for (const std::uint64_t at : probes) {
        const auto frame = findFrameAt(file, at, &like);
        if (frame && frame->header.bitrate != like.bitrate) return true;
    }
    return false;
}

// Counts the frames from `first` to `end`, reading the stream once, front to
// back. Damage inside the stream is stepped over by searching for the next
// pair of frames; a frame cut short at the end is not counted.
double countFrames(const ReadOnlyFile& file, const Frame& first, std::uint64_t end) {
    SequentialReader reader(file);
    const MpegFrameHeader& like = first.header;
    std::uint64_t samples = 0;
    std::uint64_t pos = first.offset;
    while (pos + 4 <= end) {
        const unsigned char* h = reader.at(pos, 4);
        if (!h) break;
        const auto header = parseMpegFrameHeader(h);
        if (header && sameStream(*header, like)) {
            if (pos + header->frameLength > end) break;
            samples += header->samples;
            pos += header->frameLength;
            continue;
        }
        // Lost the stream: look for the next frame whose successor is a frame
        // too (or which ends exactly where the audio ends).
        bool found = false;
        for (std::uint64_t q = pos + 1; q + 4 <= end; ++q) {
            const unsigned char* c = reader.at(q, 4);
            if (!c) break;
            if (c[0] != 0xFF) continue;
            const auto candidate = parseMpegFrameHeader(c);
            if (!candidate || !sameStream(*candidate, like)) continue;
            const std::uint64_t next = q + candidate->frameLength;
            bool confirmed = next == end;
            if (!confirmed && next + 4 <= end) {
                const unsigned char* n = reader.at(next, 4);
                const auto successor = n ? parseMpegFrameHeader(n) : std::nullopt;
                confirmed = successor && sameStream(*successor, like);
            }
            if (confirmed) {
                pos = q;
                found = true;
                break;
            }
        }
        if (!found) break;
    }
    return static_cast<double>(samples) / like.sampleRate;
}

}  // namespace

std::optional<MpegFrameHeader> parseMpegFrameHeader(const unsigned char* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
    const int versionBits = (h[1] >> 3) & 3;  // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const int layerBits = (h[1] >> 1) & 3;    // 0: reserved, 1: III, 2: II, 3: I
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    MpegFrameHeader header;
    header.version = versionBits == 3 ? 10 : versionBits == 2 ? 20 : 25;
    header.layer = 4 - layerBits;
    header.bitrate = kBitrates[header.version == 10 ? 0 : 1][header.layer - 1][bitrateIndex];
    header.sampleRate = kSampleRates[rateIndex] / (header.version == 10 ? 1 : header.version == 20 ? 2 : 4);
    header.mono = (h[3] >> 6) == 3;
    const std::uint32_t padding = (h[2] >> 1) & 1;
    const std::uint32_t bitsPerSecond = static_cast<std::uint32_t>(header.bitrate) * 1000;
    const auto rate = static_cast<std::uint32_t>(header.sampleRate);
    if (header.layer == 1) {
        header.samples = 384;
        header.frameLength = (12 * bitsPerSecond / rate + padding) * 4;
    } else if (header.layer == 2 || header.version == 10) {
        header.samples = 1152;
        header.frameLength = 144 * bitsPerSecond / rate + padding;
    } else {
        header.samples = 576;
        header.frameLength = 72 * bitsPerSecond / rate + padding;
    }
    return header;
}

std::optional<double> mpegLengthWhereHeadersFail(const ReadOnlyFile& file, std::uint64_t audioOffset) {
    if (!file.isOpen() || audioOffset >= file.size()) return std::nullopt;
    const auto first = findFirstFrame(file, audioOffset);
    if (!first) return std::nullopt;
    const std::uint64_t end = audioEnd(file);
    if (end <= first->offset) return std::nullopt;

    if (const auto index = readIndex(file, *first)) {
        Frame audio = *first;  // the index frame itself holds no audio
        audio.offset += first->header.frameLength;
        if (index->frames == 0) return countFrames(file, audio, end);  // an index without a frame count
        // A frame count the stream's bytes cannot hold (or could hold many
        // times over) is damaged: a frame is no shorter than at the lowest
        // bit rate and no longer than at the highest.
        const std::uint64_t audioBytes = end - audio.offset;
        const auto [shortest, longest] = frameLengthRange(first->header);
        if (std::uint64_t(index->frames) * shortest > audioBytes + longest ||
            (std::uint64_t(index->frames) + 1) * longest < audioBytes)
            return countFrames(file, audio, end);
        // An index that describes a stream of another size (the file was cut
        // short, or more audio was appended) gives a length the stream does
        // not have. Small differences are tags or padding the encoder counted.
        if (index->bytes != 0) {
            const std::uint64_t actual = end - first->offset;
            const std::uint64_t claimed = index->bytes;
            const std::uint64_t difference = actual > claimed ? actual - claimed : claimed - actual;
            if (difference > 16 * 1024 && difference > claimed / 50) return countFrames(file, audio, end);
        }
        return std::nullopt;
    }
    if (!bitrateVaries(file, *first, end)) return std::nullopt;
    return countFrames(file, *first, end);
}

}  // namespace tunova::commands

#pragma once
// Lengths of MPEG audio (MP3, MP2) that TagLib's header arithmetic gets wrong.
//
// Without a Xing, Info or VBRI index frame TagLib divides the stream's size by
// the first frame's bit rate, which is right for constant bit rate and far off
// for variable bit rate (a 30 s file can come out as 7 s). Here the bit rate is
// sampled at a few places through the file; only when it varies, or when an
// index plainly does not describe the stream behind it, are the frames counted.

#include <cstdint>
#include <optional>

namespace tunova::commands {

class ReadOnlyFile;

struct MpegFrameHeader {
    int version = 0;  // 10 for MPEG-1, 20 for MPEG-2, 25 for MPEG-2.5
    int layer = 0;    // 1, 2 or 3
    int bitrate = 0;  // kbit/s
    int sampleRate = 0;
    bool mono = false;
    std::uint32_t frameLength = 0;  // bytes, header included
    std::uint32_t samples = 0;      // sample frames per frame
};

// Decodes a four-byte frame header; nothing for a reserved or free-format one.
std::optional<MpegFrameHeader> parseMpegFrameHeader(const unsigned char* header);

// The length found by counting frames when the stream behind `audioOffset` is
// variable bit rate without a usable index, or when its index does not match
// the stream; nothing when TagLib's answer stands.
std::optional<double> mpegLengthWhereHeadersFail(const ReadOnlyFile& file, std::uint64_t audioOffset);

}  // namespace tunova::commands

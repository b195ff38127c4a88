#include "format.h"

#include <cstdint>

#include "read_only_file.h"
#include "text.h"

namespace tunova::commands {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Size of an ID3v2 tag (header, body and optional footer) from its header.
std::uint64_t id3v2TotalSize(std::string_view header) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(header[i]); };
    const std::uint64_t body = (std::uint64_t(b(6) & 0x7F) << 21) | (std::uint64_t(b(7) & 0x7F) << 14) |
                               (std::uint64_t(b(8) & 0x7F) << 7) | std::uint64_t(b(9) & 0x7F);
    const bool footer = (b(5) & 0x10) != 0;
    return 10 + body + (footer ? 10 : 0);
}

bool isId3v2Header(std::string_view s) {
    if (s.size() < 10 || !startsWith(s, "ID3")) return false;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    return b(3) != 0xFF && b(4) != 0xFF && (b(6) | b(7) | b(8) | b(9)) < 0x80;
}

}  // namespace

AudioFormat formatFromMagic(std::string_view head) {
    if (startsWith(head, "fLaC")) return AudioFormat::Flac;
    if (head.size() >= 12 && startsWith(head, "RIFF") && head.substr(8, 4) == "WAVE") return AudioFormat::Wav;
    if (head.size() >= 12 && startsWith(head, "FORM") && (head.substr(8, 4) == "AIFF" || head.substr(8, 4) == "AIFC"))
        return AudioFormat::Aiff;
    if (head.size() >= 8 && head.substr(4, 4) == "ftyp") return AudioFormat::Mp4;
    if (startsWith(head, "OggS") && head.size() >= 27) {
        // The first page carries the codec's identification packet.
        const auto segments = static_cast<unsigned char>(head[26]);
        const std::size_t packet = 27 + segments;
        if (head.size() > packet) {
            const std::string_view p = head.substr(packet);
            if (startsWith(p, "\x01vorbis")) return AudioFormat::OggVorbis;
            if (startsWith(p, "OpusHead")) return AudioFormat::OggOpus;
            if (startsWith(p, "Speex   ")) return AudioFormat::OggSpeex;
            if (startsWith(p,
                           "\x7F"
                           "FLAC"))
                return AudioFormat::OggFlac;
        }
        return AudioFormat::Unknown;
    }
    if (head.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(head[0]);
        const auto b1 = static_cast<unsigned char>(head[1]);
        // ADTS: 12 sync bits and layer 00; MPEG audio: 11 sync bits, a layer
        // other than 00 and a version other than the reserved 01.
        if (b0 == 0xFF && (b1 & 0xF6) == 0xF0) return AudioFormat::Adts;
        if (b0 == 0xFF && (b1 & 0xE0) == 0xE0 && (b1 & 0x06) != 0 && (b1 & 0x18) != 0x08) return AudioFormat::Mpeg;
    }
    return AudioFormat::Unknown;
}

AudioFormat formatFromExtension(std::string_view path) {
    const auto ext = pathExtension(path);
    if (!ext) return AudioFormat::Unknown;
    const std::string e = unicodeLower(*ext);
    if (e == "mp3" || e == "mp2" || e == "mpga") return AudioFormat::Mpeg;
    if (e == "aac") return AudioFormat::Adts;
    if (e == "flac") return AudioFormat::Flac;
    if (e == "ogg" || e == "oga") return AudioFormat::OggVorbis;
    if (e == "opus") return AudioFormat::OggOpus;
    if (e == "spx") return AudioFormat::OggSpeex;
    if (e == "wav") return AudioFormat::Wav;
    if (e == "aif" || e == "aiff" || e == "aifc") return AudioFormat::Aiff;
    if (e == "m4a" || e == "mp4" || e == "m4b" || e == "m4p" || e == "3g2" || e == "m4v") return AudioFormat::Mp4;
    return AudioFormat::Unknown;
}

Sniffed sniffAudioFormat(const ReadOnlyFile& file) {
    Sniffed result;
    if (file.isOpen()) {
        std::string_view head = file.head().substr(0, 128);
        char buffer[128];
        if (isId3v2Header(head)) {
            // Look behind the tag: MP3 files, but also FLAC or AAC files that
            // carry an ID3v2 tag in front.
            result.leadingId3 = true;
            result.audioOffset = id3v2TotalSize(head);
            const std::size_t n = file.read(result.audioOffset, buffer, sizeof buffer);
            head = std::string_view(buffer, n);
        }
        result.format = formatFromMagic(head);
        result.byContent = result.format != AudioFormat::Unknown;
    }
    if (result.format == AudioFormat::Unknown) result.format = formatFromExtension(file.path());
    return result;
}

namespace {

// Length in bytes of the MPEG audio frame whose header starts `h`, or 0 when
// the four bytes are not a valid header.
std::size_t mpegFrameLength(const unsigned char* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
    const int version = (h[1] >> 3) & 3;  // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const int layer = (h[1] >> 1) & 3;    // 1: III, 2: II, 3: I
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
    static constexpr int kBitrates[5][14] = {
        {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // 1, layer I
        {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // 1, layer II
        {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // 1, layer III
        {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // 2 and 2.5, layer I
        {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // 2 and 2.5, layers II and III
    };
    static constexpr int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const long bitrate = kBitrates[table][bitrateIndex - 1] * 1000L;
    const long rate = kRates[version][rateIndex];
    const long padding = (h[2] >> 1) & 1;
    if (layer == 3) return static_cast<std::size_t>((12 * bitrate / rate + padding) * 4);
    const long perSlot = layer == 1 && !mpeg1 ? 72 : 144;
    return static_cast<std::size_t>(perSlot * bitrate / rate + padding);
}

}  // namespace

bool hasMpegFrames(const ReadOnlyFile& file, std::uint64_t offset) {
    constexpr std::size_t kWindow = 64 * 1024;
    // Room for a frame header behind the longest frame (layer II at 384 kbit/s and 32 kHz).
    constexpr std::size_t kLongestFrame = 1729 + 4;
    std::string window(kWindow + kLongestFrame, '\0');
    window.resize(file.read(offset, window.data(), window.size()));
    const auto* bytes = reinterpret_cast<const unsigned char*>(window.data());
    for (std::size_t pos = 0; pos + 4 <= window.size() && pos < kWindow; ++pos) {
        const std::size_t length = mpegFrameLength(bytes + pos);
        if (length == 0 || pos + length + 4 > window.size()) continue;
        const unsigned char* next = bytes + pos + length;
        // The next frame must follow with the same version, layer and sample rate.
        if (mpegFrameLength(next) != 0 && (next[1] & 0xFE) == (bytes[pos + 1] & 0xFE) &&
            (next[2] & 0x0C) == (bytes[pos + 2] & 0x0C))
            return true;
    }
    return false;
}

Sniffed sniffAudioFormat(const std::string& path) { return sniffAudioFormat(ReadOnlyFile(path)); }

}  // namespace tunova::commands

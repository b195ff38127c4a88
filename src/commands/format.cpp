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
    if (head.size() >= 12 && startsWith(head, "FORM") &&
        (head.substr(8, 4) == "AIFF" || head.substr(8, 4) == "AIFC"))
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
            if (startsWith(p, "\x7F" "FLAC")) return AudioFormat::OggFlac;
        }
        return AudioFormat::Unknown;
    }
    if (head.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(head[0]);
        const auto b1 = static_cast<unsigned char>(head[1]);
        // ADTS: 12 sync bits and layer 00; MPEG audio: 11 sync bits, a layer
        // other than 00 and a version other than the reserved 01.
        if (b0 == 0xFF && (b1 & 0xF6) == 0xF0) return AudioFormat::Adts;
        if (b0 == 0xFF && (b1 & 0xE0) == 0xE0 && (b1 & 0x06) != 0 && (b1 & 0x18) != 0x08)
            return AudioFormat::Mpeg;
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
    }
    if (result.format == AudioFormat::Unknown) result.format = formatFromExtension(file.path());
    return result;
}

Sniffed sniffAudioFormat(const std::string& path) { return sniffAudioFormat(ReadOnlyFile(path)); }

}  // namespace tunova::commands

#include "audio_length.h"

#include <fcntl.h>
#include <unistd.h>

#include <taglib/aifffile.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "format.h"

namespace tunova::commands {

namespace {

double millis(const TagLib::AudioProperties* properties) {
    return properties ? properties->lengthInMilliseconds() / 1000.0 : 0.0;
}

// Opens the file with the reader for `format`. Lengths come from the audio
// properties; where TagLib knows the exact sample count we use it instead of
// its millisecond rounding.
template <class File>
double lengthWith(const std::string& path) {
    File file(path.c_str(), true, TagLib::AudioProperties::Average);
    if (!file.isValid()) return 0;
    return millis(file.audioProperties());
}

double flacLength(const std::string& path) {
    TagLib::FLAC::File file(path.c_str(), true, TagLib::AudioProperties::Average);
    if (!file.isValid() || !file.audioProperties()) return 0;
    const auto* p = file.audioProperties();
    if (p->sampleRate() > 0 && p->sampleFrames() > 0)
        return static_cast<double>(p->sampleFrames()) / p->sampleRate();
    return millis(p);
}

double wavLength(const std::string& path) {
    TagLib::RIFF::WAV::File file(path.c_str(), true, TagLib::AudioProperties::Average);
    if (!file.isValid() || !file.audioProperties()) return 0;
    const auto* p = file.audioProperties();
    if (p->sampleRate() > 0 && p->sampleFrames() > 0)
        return static_cast<double>(p->sampleFrames()) / p->sampleRate();
    return millis(p);
}

double aiffLength(const std::string& path) {
    TagLib::RIFF::AIFF::File file(path.c_str(), true, TagLib::AudioProperties::Average);
    if (!file.isValid() || !file.audioProperties()) return 0;
    const auto* p = file.audioProperties();
    if (p->sampleRate() > 0 && p->sampleFrames() > 0)
        return static_cast<double>(p->sampleFrames()) / p->sampleRate();
    return millis(p);
}

// The extension-based choice of TagLib itself, for content we do not know.
double fileRefLength(const std::string& path) {
    TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Average);
    if (ref.isNull()) return 0;
    return millis(ref.audioProperties());
}

constexpr int kAdtsRates[16] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                                16000, 12000, 11025, 8000,  7350,  0,     0,     0};

}  // namespace

double adtsLength(const std::string& path) noexcept {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    // Read the whole stream in large blocks and walk the frame headers in memory.
    std::vector<unsigned char> data;
    try {
        std::vector<unsigned char> block(1 << 16);
        while (true) {
            const ssize_t n = ::read(fd, block.data(), block.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            data.insert(data.end(), block.begin(), block.begin() + n);
        }
    } catch (...) {
        ::close(fd);
        return 0;
    }
    ::close(fd);

    std::size_t pos = 0;
    // Skip an ID3v2 tag in front of the stream.
    if (data.size() >= 10 && data[0] == 'I' && data[1] == 'D' && data[2] == '3') {
        const std::size_t body = (std::size_t(data[6] & 0x7F) << 21) | (std::size_t(data[7] & 0x7F) << 14) |
                                 (std::size_t(data[8] & 0x7F) << 7) | std::size_t(data[9] & 0x7F);
        pos = 10 + body + ((data[5] & 0x10) ? 10 : 0);
    }
    std::uint64_t samples = 0;
    int rate = 0;
    while (pos + 7 <= data.size()) {
        const unsigned char* h = data.data() + pos;
        if (h[0] != 0xFF || (h[1] & 0xF6) != 0xF0) break;  // not an ADTS header: the stream ends here
        const int rateIndex = (h[2] >> 2) & 0x0F;
        const std::size_t frameLength =
            (std::size_t(h[3] & 0x03) << 11) | (std::size_t(h[4]) << 3) | (std::size_t(h[5]) >> 5);
        const int blocks = (h[6] & 0x03) + 1;
        if (kAdtsRates[rateIndex] == 0 || frameLength < 7) break;
        if (rate == 0) rate = kAdtsRates[rateIndex];
        if (kAdtsRates[rateIndex] != rate) break;
        // A frame cut short at the end of the file is not counted.
        if (pos + frameLength > data.size()) break;
        samples += 1024ull * static_cast<unsigned>(blocks);
        pos += frameLength;
    }
    if (rate == 0) return 0;
    return static_cast<double>(samples) / rate;
}

double readAudioLength(const std::string& path) noexcept {
    try {
        switch (sniffAudioFormat(path).format) {
            case AudioFormat::Mpeg: return lengthWith<TagLib::MPEG::File>(path);
            case AudioFormat::Adts: return adtsLength(path);
            case AudioFormat::Flac: return flacLength(path);
            case AudioFormat::OggVorbis: return lengthWith<TagLib::Ogg::Vorbis::File>(path);
            case AudioFormat::OggOpus: return lengthWith<TagLib::Ogg::Opus::File>(path);
            case AudioFormat::OggSpeex: return lengthWith<TagLib::Ogg::Speex::File>(path);
            case AudioFormat::OggFlac: return lengthWith<TagLib::Ogg::FLAC::File>(path);
            case AudioFormat::Wav: return wavLength(path);
            case AudioFormat::Aiff: return aiffLength(path);
            case AudioFormat::Mp4: return lengthWith<TagLib::MP4::File>(path);
            case AudioFormat::Unknown: return fileRefLength(path);
        }
    } catch (...) {
    }
    return 0;
}

}  // namespace tunova::commands

#include "audio_length.h"

#include <taglib/aifffile.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacproperties.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/speexfile.h>
#include <taglib/wavfile.h>

#include <cstdint>
#include <string_view>

#include "format.h"
#include "length_flac.h"
#include "length_io.h"
#include "length_mp4.h"
#include "length_mpeg.h"
#include "length_ogg.h"
#include "length_riff.h"
#include "read_only_file.h"

namespace tunova::commands {

namespace {

constexpr auto kStyle = TagLib::AudioProperties::Average;

// TagLib counts milliseconds in an int, which a damaged header (a granule
// position or sample count far beyond the audio) can overflow into a negative
// number; such a length is as unknown as a missing one.
double millis(const TagLib::AudioProperties* properties) {
    const int ms = properties ? properties->lengthInMilliseconds() : 0;
    return ms > 0 ? ms / 1000.0 : 0.0;
}

// Where TagLib knows the exact number of sample frames we use it rather than
// its millisecond rounding.
template <class Properties>
double exactLength(const Properties* p) {
    if (!p) return 0;
    if (p->sampleRate() > 0 && p->sampleFrames() > 0) return static_cast<double>(p->sampleFrames()) / p->sampleRate();
    return millis(p);
}

template <class File>
double lengthWith(TagLib::IOStream& stream) {
    File file(&stream, true, kStyle);
    return file.isValid() ? millis(file.audioProperties()) : 0;
}

template <class File>
double exactLengthWith(TagLib::IOStream& stream) {
    File file(&stream, true, kStyle);
    return file.isValid() ? exactLength(file.audioProperties()) : 0;
}

// The length of MPEG audio does not depend on the ID3v2 tag in front of it,
// so TagLib is shown only the data behind the tag: parsing the tag's frames
// (covers included) is most of the cost of reading an MP3 file's length.
// TagLib measures every offset from the end of that tag anyway.
double mpegLength(const ReadOnlyFile& file, std::uint64_t audioOffset) {
    if (const auto counted = mpegLengthWhereHeadersFail(file, audioOffset)) return *counted;
    ReadOnlyStream audio(file, audioOffset);
    TagLib::MPEG::File mpeg(&audio, TagLib::ID3v2::FrameFactory::instance(), true, kStyle);
    return mpeg.isValid() ? millis(mpeg.audioProperties()) : 0;
}

// A FLAC stream's length is in its STREAMINFO block, which must come first.
// TagLib's FLAC properties read it from that block alone, so the rest of the
// metadata (comments, pictures) need not be parsed; we only walk the block
// headers to reject a file whose metadata is cut short, as TagLib's full
// reader does. Anything unusual goes through that full reader.
double flacLength(const ReadOnlyFile& file, std::uint64_t flacOffset, TagLib::IOStream& stream) {
    char header[8 + 34];
    if (file.read(flacOffset, header, sizeof header) == sizeof header && std::string_view(header, 4) == "fLaC" &&
        (header[4] & 0x7F) == 0 /* STREAMINFO */) {
        std::uint64_t pos = flacOffset + 4;
        bool complete = false;
        for (int blocks = 0; blocks < 1024; ++blocks) {
            unsigned char h[4];
            if (file.read(pos, reinterpret_cast<char*>(h), 4) != 4) break;
            const std::uint64_t length = (std::uint64_t(h[1]) << 16) | (std::uint64_t(h[2]) << 8) | h[3];
            const bool padding = (h[0] & 0x7F) == 1;
            if (length == 0 && !padding) break;
            pos += 4 + length;
            if (pos > file.size()) break;
            if (h[0] & 0x80) {
                complete = true;
                break;
            }
        }
        if (!complete) return 0;
        const TagLib::FLAC::Properties properties(TagLib::ByteVector(header + 8, 34),
                                                  static_cast<long>(file.size() - pos), kStyle);
        const auto* streamInfo = reinterpret_cast<const unsigned char*>(header + 8);
        if (const auto cut = flacLengthIfCut(file, pos, streamInfo)) return *cut;
        const double length = exactLength(&properties);
        if (length > 0) return length;
        // No total in STREAMINFO (the encoder wrote to a pipe): the last
        // frame header says where the stream ends.
        if (const auto fromFrames = flacLengthFromLastFrame(file, pos, streamInfo)) return *fromFrames;
    }
    TagLib::FLAC::File flac(&stream, TagLib::ID3v2::FrameFactory::instance(), true, kStyle);
    return flac.isValid() ? exactLength(flac.audioProperties()) : 0;
}

// TagLib's own choice by extension, for content we do not recognise.
double fileRefLength(TagLib::IOStream& stream) {
    TagLib::FileRef ref(&stream, true, kStyle);
    return ref.isNull() ? 0 : millis(ref.audioProperties());
}

constexpr int kAdtsRates[16] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                                16000, 12000, 11025, 8000,  7350,  0,     0,     0};

// Every frame is visited, so the stream is read once, front to back, in
// large blocks rather than whole into memory.
double adtsLengthOf(const ReadOnlyFile& file) {
    if (!file.isOpen()) return 0;
    const std::uint64_t size = file.size();
    std::uint64_t pos = 0;
    // Skip an ID3v2 tag in front of the stream.
    const std::string_view head = file.head();
    if (head.size() >= 10 && head.substr(0, 3) == "ID3") {
        const auto* b = reinterpret_cast<const unsigned char*>(head.data());
        const std::uint64_t body = (std::uint64_t(b[6] & 0x7F) << 21) | (std::uint64_t(b[7] & 0x7F) << 14) |
                                   (std::uint64_t(b[8] & 0x7F) << 7) | std::uint64_t(b[9] & 0x7F);
        pos = 10 + body + ((b[5] & 0x10) ? 10 : 0);
    }
    SequentialReader reader(file);
    std::uint64_t samples = 0;
    int rate = 0;
    while (pos + 7 <= size) {
        const unsigned char* h = reader.at(pos, 7);
        if (!h || h[0] != 0xFF || (h[1] & 0xF6) != 0xF0) break;  // no ADTS header: the stream ends here
        const int rateIndex = (h[2] >> 2) & 0x0F;
        const std::uint64_t frameLength =
            (std::uint64_t(h[3] & 0x03) << 11) | (std::uint64_t(h[4]) << 3) | (std::uint64_t(h[5]) >> 5);
        const int blocks = (h[6] & 0x03) + 1;
        if (kAdtsRates[rateIndex] == 0 || frameLength < 7) break;
        if (rate == 0) rate = kAdtsRates[rateIndex];
        if (kAdtsRates[rateIndex] != rate) break;
        if (pos + frameLength > size) break;  // a frame cut short at the end does not count
        samples += 1024ull * static_cast<unsigned>(blocks);
        pos += frameLength;
    }
    if (rate == 0 || samples == 0) return 0;
    // Every AAC encoder puts priming samples in front of the audio (1024 for
    // the common AAC-LC encoders). A raw ADTS stream cannot say how many, so
    // the standard amount is taken off: that halves the largest error against
    // the encoded audio's true length, which matters most at low sample rates.
    constexpr std::uint64_t kPrimingSamples = 1024;
    const std::uint64_t audible = samples > kPrimingSamples ? samples - kPrimingSamples : samples;
    return static_cast<double>(audible) / rate;
}

}  // namespace

double adtsLength(const std::string& path) noexcept {
    try {
        return adtsLengthOf(ReadOnlyFile(path));
    } catch (...) {
        return 0;
    }
}

double readAudioLength(const std::string& path) noexcept {
    try {
        const ReadOnlyFile file(path);
        if (!file.isOpen()) return 0;
        ReadOnlyStream stream(file);
        const Sniffed sniffed = sniffAudioFormat(file);
        switch (sniffed.format) {
        case AudioFormat::Mpeg:
            // Known by its name only: without MPEG frames near the start
            // it is not audio, and TagLib would search all of it for one.
            if (!sniffed.byContent && !hasMpegFrames(file, sniffed.audioOffset)) return 0;
            return mpegLength(file, sniffed.audioOffset);
        case AudioFormat::Adts:
            return adtsLengthOf(file);
        case AudioFormat::Flac:
            return flacLength(file, sniffed.audioOffset, stream);
        case AudioFormat::OggVorbis:
            return vorbisLength(file).value_or(0);
        case AudioFormat::OggOpus:
            return opusLength(file).value_or(0);
        case AudioFormat::OggSpeex:
            return lengthWith<TagLib::Ogg::Speex::File>(stream);
        case AudioFormat::OggFlac:
            return lengthWith<TagLib::Ogg::FLAC::File>(stream);
        // For these the own reading is cheap and decides whether TagLib's
        // answer stands, so it comes first.
        case AudioFormat::Wav:
            if (const auto length = wavLengthWhereSizeLies(file)) return *length;
            return exactLengthWith<TagLib::RIFF::WAV::File>(stream);
        case AudioFormat::Aiff:
            if (const auto length = aiffLengthWhereSizeLies(file)) return *length;
            return exactLengthWith<TagLib::RIFF::AIFF::File>(stream);
        case AudioFormat::Mp4:
            if (const auto length = fragmentedMp4Length(file)) return *length;
            return lengthWith<TagLib::MP4::File>(stream);
        case AudioFormat::Unknown:
            return fileRefLength(stream);
        }
    } catch (...) {
    }
    return 0;
}

}  // namespace tunova::commands

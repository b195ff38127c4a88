#include "length_riff.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "length_io.h"
#include "read_only_file.h"

namespace tunova::commands {

namespace {

// Enough chunks for any real file; a damaged file cannot make the walk long.
constexpr int kMaxChunks = 4096;

bool looksLikeChunkId(const unsigned char* id) {
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7E) return false;
    return true;
}

struct WavFormat {
    std::uint32_t tag = 0;
    std::uint32_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t bytesPerSecond = 0;
    std::uint32_t blockAlign = 0;
};

constexpr std::uint32_t kWaveExtensible = 0xFFFE;

// Formats whose data is whole sample frames of `blockAlign` bytes: integer
// PCM, float, A-law and mu-law. Other codecs are timed by their byte rate.
bool isFramed(std::uint32_t tag) { return tag == 1 || tag == 3 || tag == 6 || tag == 7; }

// An 80-bit IEEE extended number, as AIFF stores its sample rate.
double extendedToDouble(const unsigned char* p) {
    const int exponent = ((p[0] & 0x7F) << 8) | p[1];
    const std::uint64_t mantissa = be64(p + 2);
    if (exponent == 0 && mantissa == 0) return 0;
    const double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return (p[0] & 0x80) ? -value : value;
}

}  // namespace

std::optional<double> wavLengthWhereSizeLies(const ReadOnlyFile& file) {
    const std::uint64_t size = file.size();
    std::optional<WavFormat> format;
    std::uint64_t pos = 12;
    for (int i = 0; i < kMaxChunks && pos + 8 <= size; ++i) {
        unsigned char header[8];
        if (file.read(pos, reinterpret_cast<char*>(header), 8) != 8) return std::nullopt;
        const std::string_view id(reinterpret_cast<const char*>(header), 4);
        const std::uint64_t chunkSize = le32(header + 4);
        const std::uint64_t body = pos + 8;
        if (id == "fmt ") {
            unsigned char f[26] = {};
            const std::size_t n = file.read(body, reinterpret_cast<char*>(f), chunkSize < 26 ? chunkSize : 26);
            if (n < 16) return std::nullopt;
            WavFormat w{le16(f), le16(f + 2), le32(f + 4), le32(f + 8), le16(f + 12)};
            // An extensible format names its real one in the sub-format GUID.
            if (w.tag == kWaveExtensible && n >= 26) w.tag = le16(f + 24);
            format = w;
        } else if (id == "data") {
            if (!format) return std::nullopt;
            const std::uint64_t available = size - body;
            unsigned char next[4];
            // A size of 0 is also what a writer leaves unset; it is only taken
            // as real when another chunk follows.
            const bool unset = chunkSize == 0xFFFFFFFF ||
                               (chunkSize == 0 && available > 0 &&
                                !(file.read(body, reinterpret_cast<char*>(next), 4) == 4 && looksLikeChunkId(next)));
            if (!unset && chunkSize <= available) return std::nullopt;  // the header holds
            if (format->sampleRate == 0) return std::nullopt;
            if (isFramed(format->tag)) {
                if (format->blockAlign == 0) return std::nullopt;
                return static_cast<double>(available / format->blockAlign) / format->sampleRate;
            }
            if (format->bytesPerSecond == 0) return std::nullopt;
            return static_cast<double>(available) / format->bytesPerSecond;
        }
        pos = body + chunkSize + (chunkSize & 1);
    }
    return std::nullopt;
}

std::optional<double> aiffLengthWhereSizeLies(const ReadOnlyFile& file) {
    const std::uint64_t size = file.size();
    unsigned char form[12];
    if (file.read(0, reinterpret_cast<char*>(form), 12) != 12) return std::nullopt;
    const bool compressedForm = std::string_view(reinterpret_cast<const char*>(form + 8), 4) == "AIFC";
    bool haveCommon = false;
    std::uint32_t channels = 0, frames = 0, bits = 0;
    double sampleRate = 0;
    bool uncompressed = true;
    std::uint64_t pos = 12;
    for (int i = 0; i < kMaxChunks && pos + 8 <= size; ++i) {
        unsigned char header[8];
        if (file.read(pos, reinterpret_cast<char*>(header), 8) != 8) return std::nullopt;
        const std::string_view id(reinterpret_cast<const char*>(header), 4);
        const std::uint64_t chunkSize = be32(header + 4);
        const std::uint64_t body = pos + 8;
        if (id == "COMM") {
            unsigned char c[22] = {};
            const std::size_t n = file.read(body, reinterpret_cast<char*>(c), 22);
            if (n < 18) return std::nullopt;
            channels = be16(c);
            frames = be32(c + 2);
            bits = be16(c + 6);
            sampleRate = extendedToDouble(c + 8);
            if (compressedForm && n >= 22) {
                const std::string_view kind(reinterpret_cast<const char*>(c + 18), 4);
                // Uncompressed sample encodings an AIFC file may name.
                uncompressed = kind == "NONE" || kind == "none" || kind == "sowt" || kind == "twos" || kind == "raw " ||
                               kind == "in24" || kind == "in32" || kind == "fl32" || kind == "FL32" || kind == "fl64" ||
                               kind == "FL64";
            }
            haveCommon = true;
        } else if (id == "SSND") {
            if (!haveCommon || !uncompressed || channels == 0 || bits == 0 || !(sampleRate > 0)) return std::nullopt;
            unsigned char offset[4];
            if (file.read(body, reinterpret_cast<char*>(offset), 4) != 4) return std::nullopt;
            const std::uint64_t skip = be32(offset);
            const std::uint64_t dataStart = body + 8 + skip;
            if (dataStart > size) return std::nullopt;
            const std::uint64_t frameBytes = std::uint64_t(channels) * ((bits + 7) / 8);
            std::uint64_t available = size - dataStart;
            // A chunk size that fits the file bounds the data; an unset or
            // overlong one does not.
            if (chunkSize >= 8 + skip && body + chunkSize <= size) available = chunkSize - 8 - skip;
            const std::uint64_t realFrames = available / frameBytes;
            if (frames != 0 && frames <= realFrames) return std::nullopt;  // the header holds
            return static_cast<double>(realFrames) / sampleRate;
        }
        pos = body + chunkSize + (chunkSize & 1);
    }
    return std::nullopt;
}

}  // namespace tunova::commands

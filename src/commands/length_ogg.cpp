#include "length_ogg.h"

#include <opus/opusfile.h>
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "length_io.h"
#include "read_only_file.h"

namespace tunova::commands {

namespace {

// A read position over a ReadOnlyFile, for the libraries' callbacks.
struct Cursor {
    const ReadOnlyFile& file;
    std::int64_t position = 0;

    std::size_t read(void* into, std::size_t length) {
        const std::size_t n = file.read(static_cast<std::uint64_t>(position), static_cast<char*>(into), length);
        position += static_cast<std::int64_t>(n);
        return n;
    }
    int seek(std::int64_t offset, int whence) {
        std::int64_t base = 0;
        if (whence == SEEK_CUR)
            base = position;
        else if (whence == SEEK_END)
            base = static_cast<std::int64_t>(file.size());
        else if (whence != SEEK_SET)
            return -1;
        if (base + offset < 0) return -1;
        position = base + offset;
        return 0;
    }
};

const ov_callbacks kVorbisCallbacks = {
    [](void* into, std::size_t size, std::size_t count, void* cursor) -> std::size_t {
        if (size == 0) return 0;
        return static_cast<Cursor*>(cursor)->read(into, size * count) / size;
    },
    [](void* cursor, ogg_int64_t offset, int whence) -> int {
        return static_cast<Cursor*>(cursor)->seek(offset, whence);
    },
    nullptr,  // the file belongs to the caller
    [](void* cursor) -> long { return static_cast<long>(static_cast<Cursor*>(cursor)->position); },
};

const OpusFileCallbacks kOpusCallbacks = {
    [](void* cursor, unsigned char* into, int length) -> int {
        return length <= 0
                   ? 0
                   : static_cast<int>(static_cast<Cursor*>(cursor)->read(into, static_cast<std::size_t>(length)));
    },
    [](void* cursor, opus_int64 offset, int whence) -> int {
        return static_cast<Cursor*>(cursor)->seek(offset, whence);
    },
    [](void* cursor) -> opus_int64 { return static_cast<Cursor*>(cursor)->position; },
    nullptr,
};

// ---- The direct reading.

std::uint32_t crcTable[256];
const bool crcTableReady = [] {
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        crcTable[i] = r;
    }
    return true;
}();

struct Page {
    std::uint64_t granule = 0;
    std::uint32_t serial = 0;
    bool firstPage = false;  // beginning of a stream
    const unsigned char* body = nullptr;
    std::size_t headerLength = 0;
    std::size_t length = 0;  // header and body
};

// The page at `p` when it is whole within `n` bytes and its CRC matches.
std::optional<Page> pageAt(const unsigned char* p, std::size_t n) {
    if (n < 27 || std::memcmp(p, "OggS", 4) != 0 || p[4] != 0) return std::nullopt;
    const std::size_t segments = p[26];
    if (27 + segments > n) return std::nullopt;
    std::size_t bodyLength = 0;
    for (std::size_t i = 0; i < segments; ++i) bodyLength += p[27 + i];
    const std::size_t length = 27 + segments + bodyLength;
    if (length > n) return std::nullopt;
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char byte = (i >= 22 && i < 26) ? 0 : p[i];  // the CRC field counts as zero
        crc = (crc << 8) ^ crcTable[((crc >> 24) ^ byte) & 0xFF];
    }
    if (crc != le32(p + 22)) return std::nullopt;
    Page page;
    page.granule = (std::uint64_t(le32(p + 10)) << 32) | le32(p + 6);
    page.serial = le32(p + 14);
    page.firstPage = p[5] & 0x02;
    page.headerLength = 27 + segments;
    page.body = p + page.headerLength;
    page.length = length;
    return page;
}

constexpr std::uint64_t kNoGranule = ~std::uint64_t(0);

// The last page of the file, searched backwards through its last 64 KiB (an
// Ogg page is at most 65,307 bytes; nearly always it lies in the tail the
// file reader holds).
std::optional<Page> lastPage(const ReadOnlyFile& file, std::string& buffer) {
    for (const std::uint64_t span : {std::uint64_t(8 * 1024), std::uint64_t(65307)}) {
        const std::uint64_t start = file.size() > span ? file.size() - span : 0;
        buffer.resize(static_cast<std::size_t>(file.size() - start));
        buffer.resize(file.read(start, buffer.data(), buffer.size()));
        const auto* data = reinterpret_cast<const unsigned char*>(buffer.data());
        for (std::size_t i = buffer.size() >= 27 ? buffer.size() - 27 + 1 : 0; i-- > 0;) {
            if (data[i] != 'O') continue;
            // Only the page that runs to the end of the file is the last one;
            // a page found further back means the end is damaged.
            const auto page = pageAt(data + i, buffer.size() - i);
            if (page) return i + page->length == buffer.size() ? page : std::nullopt;
        }
        if (start == 0) break;
    }
    return std::nullopt;
}

}  // namespace

std::optional<double> oggLengthFromLastPage(const ReadOnlyFile& file) {
    // The first page holds the codec's identification packet alone.
    const std::string_view head = file.head();
    const auto first = pageAt(reinterpret_cast<const unsigned char*>(head.data()), head.size());
    if (!first || !first->firstPage || first->granule != 0) return std::nullopt;
    const std::string_view packet(reinterpret_cast<const char*>(first->body), first->length - first->headerLength);
    double rate = 0;
    std::uint64_t preSkip = 0;
    std::uint64_t blockSize = 0;  // the most samples one packet can add
    if (packet.substr(0, 7) == "\x01vorbis" && packet.size() >= 30) {
        const auto* p = reinterpret_cast<const unsigned char*>(packet.data());
        rate = le32(p + 12);
        blockSize = std::uint64_t(1) << (p[28] >> 4);
    } else if (packet.substr(0, 8) == "OpusHead" && packet.size() >= 19) {
        rate = 48000;
        preSkip = le16(reinterpret_cast<const unsigned char*>(packet.data()) + 10);
        blockSize = 5760;  // 120 ms, the longest Opus packet
    }
    if (!(rate > 0)) return std::nullopt;

    // A stream that starts at a later sample (cut from a longer one) shows it
    // in its first audio page's granule position, which then exceeds what the
    // page's packets can hold. Such streams are left to the libraries, which
    // compute the starting offset exactly.
    // Only page headers are read on the way (comment pages may carry a
    // picture over many pages).
    std::uint64_t offset = first->length;
    for (int pages = 0;; ++pages) {
        unsigned char h[27 + 255];
        const std::size_t n = file.read(offset, reinterpret_cast<char*>(h), sizeof h);
        if (pages == 64 || n < 27 || std::memcmp(h, "OggS", 4) != 0 || 27u + h[26] > n) return std::nullopt;
        const std::uint64_t granule = (std::uint64_t(le32(h + 10)) << 32) | le32(h + 6);
        if (le32(h + 14) != first->serial || (h[5] & 0x02)) return std::nullopt;  // another stream
        std::uint64_t bodyLength = 0, packetsEnding = 0;
        for (std::size_t i = 0; i < h[26]; ++i) {
            bodyLength += h[27 + i];
            packetsEnding += h[27 + i] < 255;
        }
        if (granule != kNoGranule && granule != 0) {
            if (granule > (packetsEnding + 1) * blockSize + preSkip) return std::nullopt;
            break;
        }
        offset += 27 + h[26] + bodyLength;
    }

    std::string buffer;
    const auto last = lastPage(file, buffer);
    if (!last || last->serial != first->serial || last->granule == kNoGranule) return std::nullopt;
    if (last->granule < preSkip) return 0.0;
    return static_cast<double>(last->granule - preSkip) / rate;
}

std::optional<double> vorbisLength(const ReadOnlyFile& file) {
    if (!file.isOpen()) return std::nullopt;
    if (const auto direct = oggLengthFromLastPage(file)) return direct;
    Cursor cursor{file};
    OggVorbis_File vorbis;
    if (ov_open_callbacks(&cursor, &vorbis, nullptr, 0, kVorbisCallbacks) != 0) return std::nullopt;
    // A chained file's links may differ in sample rate, so each is timed by
    // its own.
    double seconds = 0;
    bool complete = true;
    for (long link = 0; link < ov_streams(&vorbis); ++link) {
        const ogg_int64_t samples = ov_pcm_total(&vorbis, static_cast<int>(link));
        const vorbis_info* info = ov_info(&vorbis, static_cast<int>(link));
        if (samples < 0 || !info || info->rate <= 0) {
            complete = false;
            break;
        }
        seconds += static_cast<double>(samples) / static_cast<double>(info->rate);
    }
    ov_clear(&vorbis);
    if (!complete) return std::nullopt;
    return seconds;
}

std::optional<double> opusLength(const ReadOnlyFile& file) {
    if (!file.isOpen()) return std::nullopt;
    if (const auto direct = oggLengthFromLastPage(file)) return direct;
    Cursor cursor{file};
    int error = 0;
    OggOpusFile* opus = op_open_callbacks(&cursor, &kOpusCallbacks, nullptr, 0, &error);
    if (!opus) return std::nullopt;
    std::optional<double> length;
    // Opus always decodes at 48 kHz, whatever rate the input had.
    const ogg_int64_t samples = op_pcm_total(opus, -1);
    if (samples >= 0) length = static_cast<double>(samples) / 48000.0;
    op_free(opus);
    return length;
}

}  // namespace tunova::commands

/*
 * Adds up the sample durations of the sound track in a fragmented MP4 file and divides by the
 * track's time scale. A walk over the top-level box headers notes where the movie box and the
 * fragments lie; readMovie then extracts the track's number, scales and defaults, which
 * fragmentDuration needs for each fragment. Boxes are views into one reused buffer, so the movie
 * box is boiled down to plain numbers before the first fragment is loaded over it. When no sample
 * durations are found, the duration announced in "mehd" serves instead.
 */
#include "length_mp4.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "length_io.h"
#include "read_only_file.h"

namespace tunova::commands {

namespace {

// Boxes we read whole (the movie box, a fragment's box) are small next to the
// media data; anything larger is not a box we can use.
constexpr std::uint64_t kMaxBoxRead = 64ull * 1024 * 1024;
// Enough top-level boxes for hours of one-second fragments.
constexpr int kMaxTopLevelBoxes = 1 << 17;

// A view into the buffer it was parsed from, valid only while that buffer is unchanged; body
// starts after the box header.
struct Box {
    std::string_view type;
    const unsigned char* body = nullptr;
    std::uint64_t bodySize = 0;
};

// Iterates the boxes inside a buffer.
class Boxes {
public:
    Boxes(const unsigned char* data, std::uint64_t size) : data_(data), size_(size) {}

    std::optional<Box> next() {
        if (pos_ + 8 > size_) return std::nullopt;
        const unsigned char* h = data_ + pos_;
        std::uint64_t boxSize = be32(h);
        std::uint64_t header = 8;
        // A size of 1 means the real size follows as 64 bits, making the header 16 bytes; 0 means
        // the box runs to the end of its container.
        if (boxSize == 1) {
            if (pos_ + 16 > size_) return std::nullopt;
            boxSize = be64(h + 8);
            header = 16;
        } else if (boxSize == 0) {
            boxSize = size_ - pos_;
        }
        // A size below the header's would stall or step into the header, so it ends the iteration.
        // Comparing with the bytes left keeps pos_ within size_ without overflow.
        if (boxSize < header || boxSize > size_ - pos_) return std::nullopt;
        Box box{std::string_view(reinterpret_cast<const char*>(h + 4), 4), h + header, boxSize - header};
        pos_ += boxSize;
        return box;
    }

    // Continues after the last box returned, so repeated calls visit each box of that type in
    // turn. child() starts afresh and gives the first one.
    std::optional<Box> find(std::string_view type) {
        while (auto box = next())
            if (box->type == type) return box;
        return std::nullopt;
    }

private:
    const unsigned char* data_;
    std::uint64_t size_;
    std::uint64_t pos_ = 0;
};

std::optional<Box> child(const Box& parent, std::string_view type) {
    return Boxes(parent.body, parent.bodySize).find(type);
}

// What the movie box says about the sound track and the fragments.
struct Movie {
    std::uint32_t trackId = 0;
    std::uint32_t timescale = 0;        // the sound track's media time scale
    std::uint64_t samplesInMovie = 0;   // durations in the track's own sample table
    std::uint32_t defaultDuration = 0;  // the track's default sample duration in fragments
    std::uint32_t movieTimescale = 0;
    std::uint64_t fragmentDuration = 0;  // from "mehd", in the movie time scale
};

// Takes the first sound track whose headers are usable; later ones are ignored. Nothing when there
// is none or its time scale is 0, which the caller divides by.
std::optional<Movie> readMovie(const Box& moov) {
    Movie movie;
    if (const auto mvhd = child(moov, "mvhd"); mvhd && mvhd->bodySize >= 24)
        movie.movieTimescale = be32(mvhd->body + (mvhd->body[0] == 1 ? 20 : 12));
    Boxes tracks(moov.body, moov.bodySize);
    bool found = false;
    while (const auto trak = tracks.find("trak")) {
        const auto mdia = child(*trak, "mdia");
        const auto hdlr = mdia ? child(*mdia, "hdlr") : std::nullopt;
        // The handler type sits after 4 bytes of version and flags and 4 more bytes, hence offset
        // 8 and at least 12 bytes.
        if (!hdlr || hdlr->bodySize < 12 ||
            std::string_view(reinterpret_cast<const char*>(hdlr->body + 8), 4) != "soun")
            continue;
        const auto tkhd = child(*trak, "tkhd");
        const auto mdhd = child(*mdia, "mdhd");
        if (!tkhd || tkhd->bodySize < 24 || !mdhd || mdhd->bodySize < 24) continue;
        // Version 1 stores the two times before this field as 8 bytes each instead of 4, which
        // moves it from 4 + 4 + 4 = 12 to 4 + 8 + 8 = 20. The 24-byte minimum checked above covers
        // both layouts, and the same holds for "mdhd".
        movie.trackId = be32(tkhd->body + (tkhd->body[0] == 1 ? 20 : 12));
        movie.timescale = be32(mdhd->body + (mdhd->body[0] == 1 ? 20 : 12));
        const auto minf = child(*mdia, "minf");
        const auto stbl = minf ? child(*minf, "stbl") : std::nullopt;
        const auto stts = stbl ? child(*stbl, "stts") : std::nullopt;
        if (stts && stts->bodySize >= 8) {
            const std::uint64_t entries = be32(stts->body + 4);
            // Each entry is a sample count and the duration they share: 100 samples of 1024 and 1
            // of 512 add 102912. The size check stops a count larger than the box holds.
            for (std::uint64_t i = 0; i < entries && 8 + i * 8 + 8 <= stts->bodySize; ++i) {
                const unsigned char* e = stts->body + 8 + i * 8;
                movie.samplesInMovie += std::uint64_t(be32(e)) * be32(e + 4);
            }
        }
        found = true;
        break;
    }
    if (!found || movie.timescale == 0) return std::nullopt;
    if (const auto mvex = child(moov, "mvex")) {
        if (const auto mehd = child(*mvex, "mehd"); mehd && mehd->bodySize >= 8)
            movie.fragmentDuration =
                mehd->body[0] == 1 && mehd->bodySize >= 12 ? be64(mehd->body + 4) : be32(mehd->body + 4);
        Boxes defaults(mvex->body, mvex->bodySize);
        // These defaults are listed per track, so only the entry with the sound track's number
        // applies.
        while (const auto trex = defaults.find("trex"))
            if (trex->bodySize >= 16 && be32(trex->body + 4) == movie.trackId)
                movie.defaultDuration = be32(trex->body + 12);
    }
    return movie;
}

// The sound track's duration in one movie fragment, in its media time scale.
std::uint64_t fragmentDuration(const Box& moof, const Movie& movie) {
    std::uint64_t total = 0;
    Boxes fragments(moof.body, moof.bodySize);
    while (const auto traf = fragments.find("traf")) {
        const auto tfhd = child(*traf, "tfhd");
        // Other tracks, such as video, may count in a different time scale and must not enter the
        // sum.
        if (!tfhd || tfhd->bodySize < 8 || be32(tfhd->body + 4) != movie.trackId) continue;
        const std::uint32_t flags = be24(tfhd->body + 1);
        // Optional fields are present only when their flag is set, in this order. With flags 0x0B
        // both earlier fields are there, so the duration is at 8 + 8 + 4 = 20.
        std::uint64_t at = 8;
        if (flags & 0x01) at += 8;  // base data offset
        if (flags & 0x02) at += 4;  // sample description index
        std::uint32_t defaultDuration = movie.defaultDuration;
        // A default given in the fragment overrides the movie's for this fragment only.
        if ((flags & 0x08) && at + 4 <= tfhd->bodySize) defaultDuration = be32(tfhd->body + at);
        Boxes runs(traf->body, traf->bodySize);
        while (const auto trun = runs.find("trun")) {
            if (trun->bodySize < 8) continue;
            const std::uint32_t runFlags = be24(trun->body + 1);
            const std::uint64_t count = be32(trun->body + 4);
            std::uint64_t pos = 8;
            if (runFlags & 0x01) pos += 4;  // data offset
            if (runFlags & 0x04) pos += 4;  // first sample's flags
            // Without durations per sample, every sample lasts the default: 43 samples of 1024 add
            // 44032.
            if (!(runFlags & 0x100)) {
                total += count * defaultDuration;
                continue;
            }
            // The duration comes first in each sample's record, followed by up to three 4-byte
            // fields. Run flags 0x301 give records of 8 bytes, starting at 12 because of the data
            // offset.
            const std::uint64_t stride = 4 * (1 + !!(runFlags & 0x200) + !!(runFlags & 0x400) + !!(runFlags & 0x800));
            for (std::uint64_t i = 0; i < count && pos + 4 <= trun->bodySize; ++i, pos += stride)
                total += be32(trun->body + pos);
        }
    }
    return total;
}

}  // namespace

std::optional<double> fragmentedMp4Length(const ReadOnlyFile& file) {
    // First only the top-level box headers: a plain file (most of them) has
    // no fragment, and then nothing else is read.
    struct Place {
        // Positions in the file, not in memory; the contents are read later, one box at a time.
        std::uint64_t body = 0;
        std::uint64_t size = 0;
    };
    std::optional<Place> moovPlace;
    std::vector<Place> moofPlaces;
    std::uint64_t pos = 0;
    const std::uint64_t size = file.size();
    for (int i = 0; i < kMaxTopLevelBoxes && pos + 8 <= size; ++i) {
        unsigned char h[16];
        const std::size_t n = file.read(pos, reinterpret_cast<char*>(h), sizeof h);
        // Near the end of the file fewer than 16 bytes may come back; 8 suffice unless the size is
        // 64 bits long.
        if (n < 8) break;
        std::uint64_t boxSize = be32(h);
        std::uint64_t header = 8;
        if (boxSize == 1) {
            if (n < 16) break;
            boxSize = be64(h + 8);
            header = 16;
        } else if (boxSize == 0) {
            boxSize = size - pos;
        }
        // A box reaching past the end, as in a file cut short, ends the walk, but the boxes noted
        // so far still count.
        if (boxSize < header || boxSize > size - pos) break;
        const std::string_view type(reinterpret_cast<const char*>(h + 4), 4);
        const Place place{pos + header, boxSize - header};
        // An oversized box is not noted, yet the walk steps over it to reach those behind it.
        if (place.size <= kMaxBoxRead) {
            if (type == "moov" && !moovPlace)
                moovPlace = place;
            else if (type == "moof")
                moofPlaces.push_back(place);
        }
        pos += boxSize;
    }
    if (!moovPlace || moofPlaces.empty()) return std::nullopt;

    std::string data;
    // Each call overwrites data, so a Box from an earlier call must no longer be used.
    const auto readBox = [&](const Place& place, std::string_view type) -> std::optional<Box> {
        data.resize(static_cast<std::size_t>(place.size));
        if (file.read(place.body, data.data(), data.size()) != data.size()) return std::nullopt;
        return Box{type, reinterpret_cast<const unsigned char*>(data.data()), place.size};
    };
    const auto moov = readBox(*moovPlace, "moov");
    const auto movie = moov ? readMovie(*moov) : std::nullopt;
    if (!movie) return std::nullopt;
    // Samples listed in the movie box itself come on top of those in the fragments.
    std::uint64_t total = movie->samplesInMovie;
    // A fragment that cannot be read whole adds nothing, and the others still count.
    for (const Place& place : moofPlaces)
        if (const auto moof = readBox(place, "moof")) total += fragmentDuration(*moof, *movie);
    if (total > 0) return static_cast<double>(total) / movie->timescale;
    // This duration is in the movie's time scale, not the track's, so it needs its own divisor.
    if (movie->fragmentDuration > 0 && movie->movieTimescale > 0)
        return static_cast<double>(movie->fragmentDuration) / movie->movieTimescale;
    return std::nullopt;
}

}  // namespace tunova::commands

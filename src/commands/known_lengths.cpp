/*
 * Keeps path-to-length entries in a flat text block with a hash index over it, and converts the
 * whole to and from bytes. Entries are added first, then index() builds the table that find()
 * probes; unpack() runs index() itself, so its result can be searched at once. Entries hold
 * offsets into the text rather than pointers, so they stay valid when the text grows or the object
 * is moved.
 */
#include "known_lengths.h"

#include <cstring>
#include <functional>

namespace tunova::commands {

void KnownLengths::add(std::string_view path, const KnownLength& length) {
    // The offset is the text's size before the path is appended, so this must precede the append.
    entries_.push_back(Entry{text_.size(), path.size(), length});
    text_.append(path);
}

void KnownLengths::index() {
    // The table stays at most half full, so a probe for an unknown path always meets a free slot
    // and ends. Ten entries give 32 slots.
    std::size_t capacity = 16;
    while (capacity < 2 * entries_.size()) capacity *= 2;
    slots_.assign(capacity, 0);
    const std::size_t mask = capacity - 1;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
        std::size_t i = std::hash<std::string_view>{}(path(e)) & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = static_cast<std::uint32_t>(e + 1);
    }
}

std::size_t KnownLengths::find(std::string_view wanted) const {
    // Before the first index() there is no table, and the mask would wrap around.
    if (slots_.empty()) return npos;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = std::hash<std::string_view>{}(wanted)&mask; slots_[i] != 0; i = (i + 1) & mask)
        if (path(slots_[i] - 1) == wanted) return slots_[i] - 1;
    return npos;
}

std::string_view KnownLengths::path(std::size_t entry) const {
    return std::string_view(text_).substr(entries_[entry].offset, entries_[entry].size);
}

namespace {

// A packed entry: size, modification time, change time, length, and the
// path's size; the paths follow all the entries, one after another.
constexpr std::size_t kPackedEntry = 8 + 8 + 8 + 8 + 4;

template <class T>
void put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T>
T take(const char* at) {
    T value;
    // Entries are 36 bytes, so their 8-byte fields are not always aligned; copying avoids a
    // misaligned read.
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

std::string KnownLengths::pack() const {
    std::string out;
    out.reserve(8 + entries_.size() * kPackedEntry + text_.size());
    put<std::uint64_t>(out, entries_.size());
    for (const auto& e : entries_) {
        put<std::uint64_t>(out, e.length.stamp.size);
        put<std::int64_t>(out, e.length.stamp.modifiedNs);
        put<std::int64_t>(out, e.length.stamp.changedNs);
        put<double>(out, e.length.duration);
        put<std::uint32_t>(out, static_cast<std::uint32_t>(e.size));
    }
    out += text_;
    return out;
}

std::optional<KnownLengths> KnownLengths::unpack(std::string_view bytes) {
    if (bytes.size() < 8) return std::nullopt;
    const auto count = take<std::uint64_t>(bytes.data());
    // Dividing, rather than multiplying count, keeps a huge count from overflowing past the check.
    if (count > (bytes.size() - 8) / kPackedEntry) return std::nullopt;
    const std::string_view text = bytes.substr(8 + count * kPackedEntry);
    KnownLengths known;
    known.entries_.reserve(count);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char* at = bytes.data() + 8 + i * kPackedEntry;
        KnownLength length{{take<std::uint64_t>(at), take<std::int64_t>(at + 8), take<std::int64_t>(at + 16)},
                           take<double>(at + 24)};
        const std::size_t size = take<std::uint32_t>(at + 32);
        // offset never exceeds the text's size, so the subtraction cannot wrap.
        if (size > text.size() - offset) return std::nullopt;
        known.entries_.push_back(Entry{offset, size, length});
        offset += size;
    }
    // Leftover text means the sizes and the paths disagree, so the block is refused.
    if (offset != text.size()) return std::nullopt;
    known.text_.assign(text);
    known.index();
    return known;
}

}  // namespace tunova::commands

#include "records.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <numeric>
#include <string_view>
#include <thread>
#include <vector>

namespace tunova::bridge {

namespace {
Json optionalString(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }
}  // namespace

Json toJson(const commands::ScannedTrack& track) {
    Json j = Json::object();
    j["id"] = track.path;
    j["name"] = track.name;
    // Scanned tracks carry placeholders; tags are read later, one by one.
    j["artist"] = "Unknown Artist";
    j["album"] = "Unknown Album";
    j["duration"] = std::isfinite(track.duration) ? Json(track.duration) : Json(nullptr);
    j["size"] = track.size;
    j["coverUrl"] = nullptr;
    j["lyrics"] = nullptr;
    j["path"] = track.path;
    j["metadataLoaded"] = false;
    return j;
}

Json toJson(const commands::ScannedFolder& folder) {
    Json j = Json::object();
    j["name"] = folder.name;
    j["path"] = folder.path;
    Json subfolders = Json::array();
    for (const auto& sub : folder.subfolders) subfolders.push_back(toJson(sub));
    j["subfolders"] = std::move(subfolders);
    Json tracks = Json::array();
    for (const auto& track : folder.tracks) tracks.push_back(toJson(track));
    j["tracks"] = std::move(tracks);
    return j;
}

Json toJson(const commands::MetadataResult& metadata) {
    Json j = Json::object();
    j["title"] = optionalString(metadata.title);
    j["artist"] = optionalString(metadata.artist);
    j["album"] = optionalString(metadata.album);
    j["coverUrl"] = optionalString(metadata.coverUrl);
    j["lyrics"] = optionalString(metadata.lyrics);
    return j;
}

Json toJson(const std::string& filePath, const commands::TagBatchEntry& entry) {
    Json j = Json::object();
    j["filePath"] = filePath;
    j["title"] = optionalString(entry.tags.title);
    j["artist"] = optionalString(entry.tags.artist);
    j["album"] = optionalString(entry.tags.album);
    j["lyrics"] = optionalString(entry.tags.lyrics);
    j["coverVersion"] = entry.tags.hasPicture && !entry.error
                            ? Json(std::to_string(entry.stamp.size) + "-" + std::to_string(entry.stamp.modifiedNs) +
                                   "-" + std::to_string(entry.stamp.changedNs))
                            : Json(nullptr);
    j["error"] = optionalString(entry.error);
    if (entry.duration) j["duration"] = std::isfinite(*entry.duration) ? Json(*entry.duration) : Json(nullptr);
    return j;
}

namespace {

// The bytes a JSON string cannot hold as they stand: controls, '"' and '\\'.
constexpr std::array<bool, 256> kNeedsEscape = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    table['"'] = table['\\'] = true;
    return table;
}();

// Whether any of the eight bytes in `word` needs an escape (bit tricks for
// "a byte below 0x20" and "a byte equal to c", eight bytes at a time).
constexpr bool anyNeedsEscape(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
    const auto hasZero = [](std::uint64_t v) { return ((v - ones) & ~v & highs) != 0; };
    const bool control = ((word - 0x20 * ones) & ~word & highs) != 0;
    return control || hasZero(word ^ ('"' * ones)) || hasZero(word ^ ('\\' * ones));
}

// The length of the start of `text` that needs no escape.
std::size_t plainPrefix(std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (anyNeedsEscape(word)) break;
    }
    while (i < text.size() && !kNeedsEscape[static_cast<unsigned char>(text[i])]) ++i;
    return i;
}

void appendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    // Runs of characters that need no escape (nearly all of a path or a name)
    // are copied whole.
    while (!text.empty()) {
        const std::size_t plain = plainPrefix(text);
        out.append(text.substr(0, plain));
        if (plain == text.size()) break;
        const auto c = static_cast<unsigned char>(text[plain]);
        text.remove_prefix(plain + 1);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    // Strings are valid UTF-8 already.
    out += '"';
}

void appendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Shortest text that reads back as the same double, as a float literal.
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    out += text;
    if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
}

void appendFolder(std::string& out, const commands::ScannedFolder& folder);

// The folder's text up to its subfolders' list, left open.
void appendFolderHead(std::string& out, const commands::ScannedFolder& folder) {
    out += "{\"name\":";
    appendEscaped(out, folder.name);
    out += ",\"path\":";
    appendEscaped(out, folder.path);
    out += ",\"subfolders\":[";
}

// Subfolders [from, to) of the list, comma-separated.
void appendSubfolders(std::string& out, const std::vector<commands::ScannedFolder>& subfolders, std::size_t from,
                      std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += ',';
        appendFolder(out, subfolders[i]);
    }
}

// The folder's text after its subfolders' list: its tracks, and the end.
void appendFolderTail(std::string& out, const commands::ScannedFolder& folder) {
    out += "],\"tracks\":[";
    for (std::size_t i = 0; i < folder.tracks.size(); ++i) {
        const auto& t = folder.tracks[i];
        if (i) out += ',';
        out += "{\"id\":";
        const std::size_t pathAt = out.size();
        appendEscaped(out, t.path);
        const std::size_t pathSize = out.size() - pathAt;
        out += ",\"name\":";
        appendEscaped(out, t.name);
        out += ",\"artist\":\"Unknown Artist\",\"album\":\"Unknown Album\",\"duration\":";
        appendNumber(out, t.duration);
        out += ",\"size\":";
        out += std::to_string(t.size);
        out += ",\"coverUrl\":null,\"lyrics\":null,\"path\":";
        // The same text as the id, copied rather than escaped again. With
        // room made first, the copy's source stays in place.
        out.reserve(out.size() + pathSize + 32);
        out.append(out.data() + pathAt, pathSize);
        out += ",\"metadataLoaded\":false}";
    }
    out += "]}";
}

void appendFolder(std::string& out, const commands::ScannedFolder& folder) {
    appendFolderHead(out, folder);
    appendSubfolders(out, folder.subfolders, 0, folder.subfolders.size());
    appendFolderTail(out, folder);
}

// About what appendFolder writes for the folder (a little more, unless its
// texts need many escapes), so the text is built in one allocation: a large
// library's answer is megabytes, and growing it step by step copies it over
// and over. Its own part leaves out the subfolders.
std::size_t ownTextSize(const commands::ScannedFolder& folder) {
    std::size_t size = 64 + folder.name.size() + folder.path.size();
    for (const auto& t : folder.tracks) size += 200 + 2 * t.path.size() + t.name.size();
    return size;
}

std::size_t folderTextSize(const commands::ScannedFolder& folder) {
    std::size_t size = ownTextSize(folder);
    for (const auto& sub : folder.subfolders) size += folderTextSize(sub) + 1;
    return size;
}

}  // namespace

std::string scanJsonText(const commands::ScannedFolder& folder) {
    const auto& subfolders = folder.subfolders;
    std::vector<std::size_t> sizes(subfolders.size());
    std::size_t total = ownTextSize(folder);
    for (std::size_t i = 0; i < subfolders.size(); ++i) total += sizes[i] = folderTextSize(subfolders[i]) + 1;

    std::string out;
    out.reserve(total);
    // A large library's answer is written in two halves at once: the root's
    // later subfolders on a thread of their own, the rest here; the second
    // half is then copied in behind the first.
    constexpr std::size_t kSplitFrom = 1 << 20;
    std::size_t split = 0;
    for (std::size_t firstHalf = 0; split < subfolders.size() && firstHalf < total / 2; ++split)
        firstHalf += sizes[split];
    if (total < kSplitFrom || split == 0 || split == subfolders.size()) {
        appendFolder(out, folder);
        return out;
    }
    std::string later;
    std::exception_ptr laterFailed;  // out of memory, handed on to the caller like the rest
    std::jthread writer([&] {
        try {
            later.reserve(
                std::accumulate(sizes.begin() + static_cast<std::ptrdiff_t>(split), sizes.end(), std::size_t{0}));
            appendSubfolders(later, subfolders, split, subfolders.size());
        } catch (...) {
            laterFailed = std::current_exception();
        }
    });
    appendFolderHead(out, folder);
    appendSubfolders(out, subfolders, 0, split);
    writer.join();
    if (laterFailed) std::rethrow_exception(laterFailed);
    out += ',';
    out += later;
    appendFolderTail(out, folder);
    return out;
}

}  // namespace tunova::bridge

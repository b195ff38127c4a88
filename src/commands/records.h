#pragma once
// The records that commands produce and take. They hold plain values; the
// bridge turns them into JSON with the keys in their documented order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tunova::commands {

// One audio file found by the folder scan. The page's track record has more
// keys, but those are fixed for scanned tracks (see bridge/records.cpp).
struct ScannedTrack {
    std::string path;     // full path as text (pathToText), also the track's id
    std::string name;     // display name made from the file name
    double duration = 0;  // seconds; 0 when the length could not be read
    std::uint64_t size = 0;
};

struct ScannedFolder {
    std::string name;  // for display
    std::string path;  // as text (pathToText)
    std::vector<ScannedFolder> subfolders;
    std::vector<ScannedTrack> tracks;
};

// The tags people sort and group a library by, read through the tag
// library's common names (its property map), so every format answers alike.
// An empty optional or list means the file holds no such item.
struct TrackDetails {
    std::optional<std::string> albumArtist;
    // Every artist value in order: ID3v2.4 null-separated values, repeated
    // Vorbis comments, the several strings of an MP4 atom.
    std::vector<std::string> artists;
    std::optional<int> trackNumber;
    std::optional<int> trackTotal;
    std::optional<int> discNumber;
    std::optional<int> discTotal;
    // The release date as the file writes it: a year, or a fuller date.
    std::optional<std::string> year;
    std::vector<std::string> genres;
    std::optional<std::string> composer;
    bool operator==(const TrackDetails&) const = default;
    bool empty() const { return *this == TrackDetails{}; }
};

// Tags of one audio file; an empty optional means the file holds no such item.
struct MetadataResult {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> coverUrl;
    std::optional<std::string> lyrics;
};

// Tag changes for one file; an empty optional means "leave this item as it is".
struct Mp3Tags {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> unsyncedLyrics;
    std::optional<std::string> coverImageBase64;
    std::optional<std::string> coverImageMime;
};

}  // namespace tunova::commands

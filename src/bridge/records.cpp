#include "records.h"

#include <cmath>

namespace tunova::bridge {

namespace {
Json optionalString(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}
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

}  // namespace tunova::bridge

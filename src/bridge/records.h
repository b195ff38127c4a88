#pragma once
// JSON forms of the records that cross the bridge, keys in their documented
// order (ordered_json keeps insertion order).

#include <nlohmann/json.hpp>

#include "commands/records.h"

namespace tunova::bridge {

using Json = nlohmann::ordered_json;

Json toJson(const commands::ScannedTrack& track);
Json toJson(const commands::ScannedFolder& folder);
Json toJson(const commands::MetadataResult& metadata);

}  // namespace tunova::bridge

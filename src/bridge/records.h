#pragma once
// JSON forms of the records that cross the bridge, keys in their documented
// order (ordered_json keeps insertion order).

#include <nlohmann/json.hpp>

#include "commands/records.h"
#include "commands/tag_batch.h"

namespace tunova::bridge {

using Json = nlohmann::ordered_json;

Json toJson(const commands::ScannedTrack& track);
Json toJson(const commands::ScannedFolder& folder);
Json toJson(const commands::MetadataResult& metadata);

// One answer of "parse_metadata_batch": the path as the page sent it, the
// tags (null where the file holds no such item), "coverVersion" (text that
// changes whenever the file does; null when the file holds no picture) and
// "error" (null, or why the file could not be read, the tags then null);
// when lengths were asked for, a file that could be read also has
// "duration" (seconds, 0 when unknown).
Json toJson(const std::string& filePath, const commands::TagBatchEntry& entry);

// The scan tree as JSON text, written directly: the same text as
// toJson(folder).dump() (compact, UTF-8, non-finite numbers as null), without
// building a JSON value per track first, which took a fifth of a large scan.
std::string scanJsonText(const commands::ScannedFolder& folder);

}  // namespace tunova::bridge

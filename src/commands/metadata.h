#pragma once
// Reads title, artist, album, the first embedded picture and the lyrics of one
// audio file.

#include <string>

#include "records.h"
#include "result.h"

namespace tunova::commands {

// MP3, WAV and AIFF files are read from their ID3v2 tag; FLAC, Ogg and MP4
// files from their own tags (with an ID3v2 tag in front of a FLAC file as the
// fall-back for items its own tag lacks). A file without a readable tag gives
// all values empty; only a missing file is an error ("File not found").
Result<MetadataResult> readMetadata(const std::string& filePath);

}  // namespace tunova::commands

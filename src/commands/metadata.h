#pragma once
// Reads title, artist, album, the first embedded picture and the lyrics of one
// audio file, and the tags a library is sorted and grouped by (TrackDetails).

#include <string>

#include "records.h"
#include "result.h"

namespace tunova::commands {

// The first embedded picture as it stands in the file.
struct EmbeddedPicture {
    std::string mime;  // exactly as stored (may be empty)
    std::string data;  // the image file's bytes
};

// The tags of one file with the picture's bytes as they are; readMetadata
// below is this with the picture written as a data URL.
struct FileTags {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> lyrics;
    std::optional<EmbeddedPicture> picture;
    TrackDetails details;
};

// MP3, WAV and AIFF files are read from their ID3v2 tag; FLAC, Ogg and MP4
// files from their own tags (with an ID3v2 tag in front of a FLAC file as the
// fall-back for items its own tag lacks). A file without a readable tag gives
// all values empty; only a missing file is an error ("File not found").
Result<FileTags> readFileTags(const std::string& filePath);

// readFileTags with the picture as "data:<mime>;base64,<data>": the command's
// documented result.
Result<MetadataResult> readMetadata(const std::string& filePath);

}  // namespace tunova::commands

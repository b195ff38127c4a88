#pragma once
// Writes title, artist, album, lyrics and a front-cover picture into an audio
// file, changing only the items given.

#include <string>

#include "records.h"
#include "result.h"

namespace tunova::commands {

// MP3 (and any file that is not one of the containers below) gets an ID3v2.4
// tag at its start; WAV and AIFF their ID3 chunk; FLAC and Ogg their Vorbis
// comment and picture; MP4 its metadata atoms. The file is replaced as a
// whole, so a failure leaves it untouched.
Result<Unit> writeTags(const std::string& filePath, const Mp3Tags& tags);

}  // namespace tunova::commands

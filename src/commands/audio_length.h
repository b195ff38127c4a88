#pragma once
// Reads the play length of one audio file: TagLib's answer where the file's
// headers can be trusted, and the stream's own evidence where they are missing
// or lie (the length_*.h readers: MPEG frames, FLAC frame headers, the real
// extent of WAV/AIFF data, MP4 fragments, Ogg pages).

#include <string>

namespace tunova::commands {

// Length in seconds with its fractional part, or 0 when the file cannot be
// read or its format is unknown or damaged. Never throws.
double readAudioLength(const std::string& path) noexcept;

// Length of a raw ADTS AAC stream, counted frame by frame (TagLib has no
// reader for these). 0 when the data holds no ADTS frame.
double adtsLength(const std::string& path) noexcept;

}  // namespace tunova::commands

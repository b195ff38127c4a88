#pragma once
// Lengths of WAV and AIFF files whose audio chunk size is unset or wrong.
//
// A program that writes one of these to a pipe cannot go back to fill in the
// sizes: the data chunk is left with 0 or 0xFFFFFFFF (and AIFF's sample frame
// count with 0), and a file cut short keeps a size that runs past its end.
// TagLib trusts the header and reports 0 or a length the file does not hold;
// the audio really runs from the chunk's start to the end of the file.

#include <optional>

namespace tunova::commands {

class ReadOnlyFile;

// The length taken from the data chunk's real extent when its stated size is
// unset or runs past the end of the file; nothing when the header holds.
std::optional<double> wavLengthWhereSizeLies(const ReadOnlyFile& file);
std::optional<double> aiffLengthWhereSizeLies(const ReadOnlyFile& file);

}  // namespace tunova::commands

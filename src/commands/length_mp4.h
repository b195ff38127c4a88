#pragma once
// The length of a fragmented MP4 file.
//
// A fragmented file (written for streaming, or to a pipe) may leave the
// movie header's duration 0 and keep its samples in movie fragments ("moof"
// boxes) after the movie box; TagLib reads only the movie header. The real
// length is the audio track's samples in the movie box plus those of every
// fragment, or else the fragment duration the movie extends header ("mehd")
// announces.

#include <optional>

namespace tunova::commands {

class ReadOnlyFile;

// Nothing when the file holds no movie fragment: TagLib's answer stands.
std::optional<double> fragmentedMp4Length(const ReadOnlyFile& file);

}  // namespace tunova::commands

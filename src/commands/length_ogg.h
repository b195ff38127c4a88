#pragma once
// Lengths of Ogg Vorbis and Ogg Opus streams from the codecs' own libraries.
//
// TagLib takes the granule position of the page it finds by searching
// backwards for "OggS", and that search misses a page whose capture pattern
// straddles one of its 1 KiB read blocks: it then reports the page before (a
// short file comes out 0, others a page short).
//
// The plain case is read here directly: one logical stream starting at
// sample 0, whose last page (checked by its CRC) lies in the file's last
// kilobytes; its granule position, less Opus's pre-skip, is the length.
// Anything else (chained or multiplexed streams, a stream that starts later,
// no clean last page) goes to libvorbisfile or libopusfile, whose total is
// the decoded length.

#include <optional>

namespace tunova::commands {

class ReadOnlyFile;

std::optional<double> vorbisLength(const ReadOnlyFile& file);
std::optional<double> opusLength(const ReadOnlyFile& file);

// The direct reading alone (for tests): nothing where the libraries decide.
std::optional<double> oggLengthFromLastPage(const ReadOnlyFile& file);

}  // namespace tunova::commands

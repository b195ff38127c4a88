#pragma once
// Lengths of Ogg Vorbis and Ogg Opus streams from the codecs' own libraries.
//
// TagLib takes the granule position of the page it finds by searching
// backwards for "OggS", and that search misses a page whose capture pattern
// straddles one of its 1 KiB read blocks: it then reports the page before (a
// short file comes out 0, others a page short). libvorbisfile and libopusfile
// find the last page properly, and also subtract Opus's pre-skip and a
// stream's starting offset, so their total is the decoded length.

#include <optional>

namespace tunova::commands {

class ReadOnlyFile;

std::optional<double> vorbisLength(const ReadOnlyFile& file);
std::optional<double> opusLength(const ReadOnlyFile& file);

}  // namespace tunova::commands

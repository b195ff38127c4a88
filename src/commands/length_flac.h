#pragma once
// The length of a FLAC stream whose STREAMINFO block gives no total.
//
// An encoder writing to a pipe cannot go back to fill in the total number of
// samples, and leaves it 0 ("unknown"). Every frame header carries its
// position (the frame's number, or its first sample's number) and its block
// size, so the last frame header tells where the stream ends; it lies within
// the last few kilobytes, which the file reader holds already. The same
// reading shows a file cut short, whose STREAMINFO promises more than is there.

#include <cstdint>
#include <optional>

namespace tunova::commands {

class ReadOnlyFile;

// `streamInfo` is the 34-byte STREAMINFO block; `framesOffset` is where the
// first frame starts (after the last metadata block). Nothing when no frame
// header consistent with the stream is found.
std::optional<double> flacLengthFromLastFrame(const ReadOnlyFile& file, std::uint64_t framesOffset,
                                              const unsigned char* streamInfo);

// The length of a file cut short: when the last frame in the file ends before
// STREAMINFO's total, the audio ends where that (incomplete) frame starts.
// Nothing when the stream is whole or its last frame is not near the end.
std::optional<double> flacLengthIfCut(const ReadOnlyFile& file, std::uint64_t framesOffset,
                                      const unsigned char* streamInfo);

}  // namespace tunova::commands

#pragma once
// The lyrics an audio file carries in its own tags, for the lyrics view when
// no LRC file lies beside the track. Synchronised lyrics (an ID3v2 SYLT frame)
// come back as LRC text, so the page reads them as it reads an LRC file;
// otherwise the tag's lyrics text (ID3v2 USLT, a Vorbis LYRICS or
// UNSYNCEDLYRICS comment, MP4 ©lyr), which is often LRC text itself.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace tunova::commands {

// One entry of a synchronised-lyrics frame with its time in milliseconds.
struct TimedText {
    std::uint64_t ms = 0;
    std::string text;
};

// "[mm:ss.xxx]": minutes (two digits or more), seconds and milliseconds.
std::string lrcTimeTag(std::uint64_t ms);

// The LRC text of a synchronised-lyrics frame's entries, one timed line per
// line of lyrics. A frame may hold a line per entry, or syllables whose lines
// are marked by a line break (before an entry's text, as the ID3v2 frame's
// definition says, or after the one before it): when any entry holds a line
// break, an entry without one continues the line of the entry before it, and
// the line takes its first entry's time; otherwise every entry is a line.
// Empty when there are no entries.
std::string lrcFromTimedText(const std::vector<TimedText>& entries);

// The time in milliseconds of `frames` MPEG audio frames of `samplesPerFrame`
// samples at `sampleRate` (rounded down).
std::uint64_t mpegFramesToMs(std::uint64_t frames, int samplesPerFrame, int sampleRate);

// The lyrics of the file at `filePath`: a SYLT frame of lyrics (or a text
// transcription) in its ID3v2 tag as LRC text, else its lyrics text as stored;
// nothing when it holds neither (or only blank text). A SYLT frame timed in
// MPEG frames is used only in MPEG audio, where a frame's duration is known.
// Fails as the tag reader does (a missing file is "File not found").
Result<std::optional<std::string>> readEmbeddedLyrics(const std::string& filePath);

}  // namespace tunova::commands

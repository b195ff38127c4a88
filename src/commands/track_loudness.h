#pragma once
// A track's loudness as the player levels it: the gains its tags state, else
// the loudness measured for it before (kept in the library cache), else
// nothing yet; and the measurement itself, for a track without tags.

#include <string>

#include "loudness_measure.h"
#include "loudness_tags.h"
#include "result.h"

namespace tunova::commands {

class LibraryCache;

// The reference the gains aim at, in LUFS: ReplayGain 2.0's.
inline constexpr double kReferenceLoudness = -18.0;

struct TrackLoudness {
    enum class Source { None, Tags, Measured };
    Source source = Source::None;
    // Gains in dB towards the reference, and linear peaks (see
    // loudness_tags.h). A measured track has its track values only.
    LoudnessTags values;
};

// What is known without decoding: the tags, else the cache's measurement
// for the file as it is now (with a `cache`).
Result<TrackLoudness> knownLoudness(const std::string& path, LibraryCache* cache);

// The loudness of a track without tags, measured (slowly, as `options` asks)
// unless the cache holds it for the file as it is now, and stored there.
// A track whose tags state its loudness is answered from them.
Result<TrackLoudness> measureTrackLoudness(const std::string& path, LibraryCache* cache, const MeasureOptions& options);

}  // namespace tunova::commands

#pragma once
// Measures a file's loudness to EBU R128 (libebur128), decoding it with
// FFmpeg's libraries: the integrated loudness in LUFS and the sample peak.
// Used for tracks whose tags state no loudness, in the background.

#include <chrono>
#include <string>

#include "result.h"

namespace tunova::commands {

struct MeasuredLoudness {
    double integrated = 0;  // LUFS; -70 or below for silence
    double peak = 0;        // the largest sample, linear (1 = full scale)
    bool operator==(const MeasuredLoudness&) const = default;
};

struct MeasureOptions {
    // After each stretch of decoding and measuring, the thread rests this
    // many times as long as the stretch took: 1 keeps it to about half a
    // core, so a measurement never crowds out the player.
    double rest = 0;
};

// The loudness of the file at `path`. Fails when the file cannot be opened
// or holds no decodable audio. A mono file counts as the same sound on both
// sides, as it is heard.
Result<MeasuredLoudness> measureLoudness(const std::string& path, const MeasureOptions& options = {});

// Makes every measurement running or started from now on give up (they
// fail): the program is quitting.
void cancelLoudnessMeasurements();

}  // namespace tunova::commands

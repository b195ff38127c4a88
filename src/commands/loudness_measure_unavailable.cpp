// The loudness measurement of a build without libebur128 and FFmpeg's
// libraries (the Windows build of the command library): every measurement
// fails, so tracks without loudness tags play at their own level plus the
// untagged pre-amplifier, as when a file cannot be measured.
#include "loudness_measure.h"

namespace tunova::commands {

Result<MeasuredLoudness> measureLoudness(const std::string&, const MeasureOptions&) {
    return Error{"Measuring loudness is not part of this build", codes::kNotAnAudioFile};
}

void cancelLoudnessMeasurements() {}

}  // namespace tunova::commands

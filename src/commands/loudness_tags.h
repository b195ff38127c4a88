#pragma once
// The loudness a file's tags state: ReplayGain 2.0 items (ID3v2 `TXXX`
// frames, Vorbis comments, MP4 freeform `----:com.apple.iTunes:` atoms) and
// the R128 gains of Opus files. Gains are in dB towards the ReplayGain
// reference of -18 LUFS (an R128 gain, which aims at -23 LUFS, is converted);
// peaks are linear sample peaks (1 = full scale).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tunova::commands {

struct LoudnessTags {
    std::optional<double> trackGain;
    std::optional<double> trackPeak;
    std::optional<double> albumGain;
    std::optional<double> albumPeak;
    bool any() const { return trackGain || albumGain; }
    bool operator==(const LoudnessTags&) const = default;
};

// Reads the loudness items of the file at `path` (its container found from
// its content, as the tag reader does). A file without them, or one that
// cannot be read, gives all values empty.
LoudnessTags readLoudnessTags(const std::string& path);

// The loudness stated by a list of (item name, value) pairs as a tag holds
// them; names in any case. REPLAYGAIN_* items come first, R128_*_GAIN (Q7.8
// fixed point, dB towards -23 LUFS) fill in what they lack; `opus` puts the
// R128 items first, as Opus files should carry only those.
LoudnessTags loudnessFromItems(const std::vector<std::pair<std::string, std::string>>& items, bool opus = false);

}  // namespace tunova::commands

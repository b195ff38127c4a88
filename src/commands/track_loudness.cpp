/*
 * Finds a track's loudness from the cheapest source first: its tags, then a cached measurement,
 * then a new measurement that is stored for later. knownLoudness covers the first two and answers
 * Source::None when neither has a value, which is the one case in which measureTrackLoudness
 * decodes the file. Cache entries are stored and looked up with a FileStamp of the file's size and
 * times, so both sides must build it through stampOf.
 */
#include "track_loudness.h"

#include <cerrno>
#include <cmath>

#include "library_cache.h"
#include "platform.h"

namespace tunova::commands {

namespace {

Result<FileStamp> stampOf(const std::string& path) {
    const auto status = platform::fileStatus(path);
    if (!status)
        return status.errorCode() == codes::kNotFound ? Error{errors::kFileNotFound, codes::kNotFound}
                                                      : status.failure();
    if (status.value().kind == platform::FileKind::Directory) return osError(EISDIR);
    if (status.value().kind != platform::FileKind::Regular)
        return Error{errors::kNotARegularFile, codes::kNotARegularFile};
    return FileStamp{status.value().size, status.value().modifiedNs, status.value().changedNs};
}

// The gain is the distance from the measured level to the reference: a track at -9.337 LUFS gives
// -8.663, times 100 and rounded -866, so -8.66 dB.
TrackLoudness fromMeasured(const MeasuredLoudness& measured) {
    TrackLoudness result;
    result.source = TrackLoudness::Source::Measured;
    // To the hundredth of a dB, as tags state it.
    result.values.trackGain = std::round((kReferenceLoudness - measured.integrated) * 100) / 100;
    // A peak of zero or less is not passed on; trackPeak then keeps its default.
    if (measured.peak > 0) result.values.trackPeak = measured.peak;
    return result;
}

}  // namespace

Result<TrackLoudness> knownLoudness(const std::string& path, LibraryCache* cache) {
    // Taken first, so a missing file or a folder fails here, before its tags are read.
    auto stamp = stampOf(path);
    if (!stamp) return stamp.failure();
    TrackLoudness result;
    result.values = readLoudnessTags(path);
    if (result.values.any()) {
        result.source = TrackLoudness::Source::Tags;
        return result;
    }
    if (cache)
        if (const auto measured = cache->loudness(path, stamp.value())) return fromMeasured(*measured);
    return TrackLoudness{};
}

Result<TrackLoudness> measureTrackLoudness(const std::string& path, LibraryCache* cache,
                                           const MeasureOptions& options) {
    // The stamp is taken before the file is read, so a change made meanwhile
    // shows as a changed file next time.
    auto known = knownLoudness(path, cache);
    if (!known) return known;
    if (known.value().source != TrackLoudness::Source::None) return known;
    auto stamp = stampOf(path);
    if (!stamp) return stamp.failure();
    auto measured = measureLoudness(path, options);
    if (!measured) return measured.failure();
    // A failed measurement has already returned, so it leaves no entry in the cache. Without a
    // cache the result is still returned, just not kept.
    if (cache) cache->storeLoudness(path, stamp.value(), measured.value());
    return fromMeasured(measured.value());
}

}  // namespace tunova::commands

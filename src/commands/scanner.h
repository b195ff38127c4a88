#pragma once
// The music folder scan: walks a directory tree, keeps the audio files, leaves
// out program, build, system and hidden folders, reads each file's length and
// returns the sorted tree.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "library_cache.h"
#include "records.h"
#include "result.h"

namespace tunova::commands {

class LibraryCache;

struct ScanCounts {
    std::uint64_t filesSeen = 0;    // file entries looked at
    std::uint64_t tracksFound = 0;  // audio files kept
};
using ScanProgressFn = std::function<void(const ScanCounts&)>;
using ScanWarningFn = std::function<void(const std::string&)>;

struct ScanOptions {
    // Threads that read lengths; 0 means one per core. 1 reads them on the
    // walking thread, one after another.
    unsigned parseThreads = 0;
    // Called from the walking thread now and then while the scan runs, and
    // once at the end.
    ScanProgressFn progress;
    // Told about every subfolder that is left out because it cannot be
    // listed; the program's log by default.
    ScanWarningFn warning;
    // Lengths of files whose size, modification and change times are unchanged come
    // from here instead of the files; what was read afresh is stored back,
    // and files no longer found are forgotten. The result is the same with
    // or without it.
    LibraryCache* cache = nullptr;
};

// Paths in the result are in their text form (pathToText); names are for
// display, with U+FFFD for bytes that are not UTF-8.
Result<ScannedFolder> scanDirectory(const std::string& dirPath, const ScanOptions& options = {});

// The tree of the folder at `dirPath` as the cache last knew it (each file it
// holds a length for, in folders named as a scan names them, sorted as a scan
// sorts them), for a library folder that cannot be reached now (an unplugged
// drive); nothing when the cache knows no file under it. With `tags`, the
// tags the cache holds for those files are added there, by path as text.
std::optional<ScannedFolder> lastKnownTree(const std::string& dirPath, LibraryCache& cache,
                                           std::map<std::string, CachedTags>* tags = nullptr);

// Which files are audio files is told by audio_files.h.

// The display name made from a file name: the stem with every "-" and "_"
// turned into a space.
std::string trackNameFromFileName(std::string fileName);
bool isSkippedDirectoryName(const std::string& directoryName);

}  // namespace tunova::commands

#pragma once
// Whole-file text read and write (UTF-8 both ways) and the lyrics file lookup.

#include <cstdint>
#include <optional>
#include <string>

#include "result.h"

namespace tunova::commands {

// The largest text file (playlist, backup) and lyrics file read. A backup of
// twenty full queues of a very large library stays far below the first; a
// larger file is not something the page could take in one string anyway.
inline constexpr std::uint64_t kMaxTextFileBytes = 256ull << 20;
inline constexpr std::uint64_t kMaxLrcFileBytes = 4ull << 20;

// The file's whole content; a byte-order mark stays as the first character.
// Only regular files are read (a pipe or device is refused at once), and none
// larger than kMaxTextFileBytes. The content must be UTF-8, except in an M3U
// playlist (".m3u"), which players write in the system's legacy code page as
// often as in UTF-8: that is decoded as lyrics are (see decodeText).
Result<std::string> readTextFile(const std::string& filePath);
// Replaces the file's content with `content` (created if missing; missing
// folders are not created). Only a regular file or a new path is written. A
// failure leaves the old file as it was (see rewriteFile).
Result<Unit> writeTextFile(const std::string& filePath, const std::string& content);
// The path of the LRC file that belongs to an audio file: same folder, same
// stem, extension ".lrc". Nothing when the path has no file stem.
std::optional<std::string> lrcPathFor(const std::string& audioPath);
// The text of that file as UTF-8, whatever its encoding (see decodeText).
Result<std::string> readLrcFile(const std::string& audioPath);
// The same for the lyrics file at `lrcPath` itself.
Result<std::string> readLrcFileAt(const std::string& lrcPath);

}  // namespace tunova::commands

#pragma once
// Whole-file text read and write (UTF-8 both ways) and the lyrics file lookup.

#include <string>

#include "result.h"

namespace tunova::commands {

// The file's whole content; a byte-order mark stays as the first character.
Result<std::string> readTextFile(const std::string& filePath);
// Replaces the file's content with `content` (created if missing; missing
// folders are not created). The write is atomic: a failure leaves the old file.
Result<Unit> writeTextFile(const std::string& filePath, const std::string& content);
// The path of the LRC file that belongs to an audio file: same folder, same
// stem, extension ".lrc". Nothing when the path has no file stem.
std::optional<std::string> lrcPathFor(const std::string& audioPath);
Result<std::string> readLrcFile(const std::string& audioPath);

}  // namespace tunova::commands

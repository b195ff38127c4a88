#pragma once
// Replacing a file without ever leaving it half-written: the new content is
// made in a temporary file in the same folder, flushed to disk, given the
// original's permissions and then renamed over the original. If anything
// fails before the rename, the original is untouched and the temporary file
// is removed.

#include <functional>
#include <string>

#include "result.h"

namespace tunova::commands {

// `fill` gets the temporary file's path and an open descriptor to it; when
// `copyOriginal` is set the temporary file starts as a copy of the original.
// A missing original is created (with the usual permissions of a new file).
using FillFn = std::function<Result<Unit>(const std::string& tempPath, int fd)>;
Result<Unit> replaceFileAtomically(const std::string& path, bool copyOriginal, const FillFn& fill);

}  // namespace tunova::commands

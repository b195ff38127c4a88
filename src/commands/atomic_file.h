#pragma once
// Replacing a file's content without ever leaving it half-written. The new
// content is made in full in a temporary file first. Where the original can
// be replaced by renaming the temporary file over it without side effects, it
// is (the reader sees the old file or the new one, never a mix). Where a
// rename would change more than the content, the prepared content is written
// into the original in place instead:
//   - the file has more than one hard link (a rename would split them, and the
//     other names would keep the old content);
//   - the folder is not writable, though the file is;
//   - the process may not give the new file the original's owner and group.
// The original's permissions, owner and group are kept either way. On any
// failure the temporary file is removed, and stale temporary files that an
// earlier, killed run of this program left in the folder are removed after a
// successful write. The POSIX implementation lives in atomic_file_posix.cpp,
// the Windows one (ReplaceFileW, MoveFileExW) in atomic_file_windows.cpp.

#include <functional>
#include <string>

#include "result.h"

namespace tunova::commands {

// `fill` gets the temporary file's path and an open descriptor to it; when
// `copyOriginal` is set the temporary file starts as a copy of the original.
// A missing original is created (with the usual permissions of a new file).
// Only a regular file or a new path is written: folders, pipes, devices and
// sockets are refused.
using FillFn = std::function<Result<Unit>(const std::string& tempPath, int fd)>;
Result<Unit> rewriteFile(const std::string& path, bool copyOriginal, const FillFn& fill);

// The same for a filler that opens the temporary file by its path itself
// (TagLib does): no descriptor of it stays open meanwhile. On Windows TagLib
// opens a file for writing only when nobody else holds it open for writing.
using FillByNameFn = std::function<Result<Unit>(const std::string& tempPath)>;
Result<Unit> rewriteFileByName(const std::string& path, bool copyOriginal, const FillByNameFn& fill);

// Told the path of an existing file just before rewriteFile changes what the
// path holds (renames the new content over it, or writes it in place). The
// desktop shell keeps the present content for a reader part-way through it
// (a track that is playing). Called on the writing thread; must not throw.
// One observer for the process; an empty function removes it.
using ReplaceObserver = std::function<void(const std::string& path)>;
void setReplaceObserver(ReplaceObserver observer);

// Writes all of `bytes` to the descriptor at its current position.
Result<Unit> writeAll(int fd, std::string_view bytes);

// True for a name this program gives its temporary files (".NAME.tunova-…
// .tmp"); `pid` receives the id of the process that made it.
bool isOwnTemporaryName(const std::string& name, long* pid = nullptr);

// For the implementation files: a fresh temporary name beside `name` for the
// process `pid`, and the call of the replace observer.
std::string temporaryName(const std::string& name, long pid);
void notifyReplacing(const std::string& path);

}  // namespace tunova::commands

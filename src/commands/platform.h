#pragma once
// The operating-system services the commands rely on, behind one small
// interface: file status, whole-file reads, directory listing, starting
// programs and handing things over to the desktop. platform_posix.cpp
// implements it for Linux and other POSIX systems; a Windows build adds its own
// implementation file, and the command logic above it stays as it is.
//
// Paths are the system's own bytes (on Linux whatever a file name holds, not
// necessarily UTF-8). Turning them into text for the page and back is the job
// of pathToText / pathFromText in text.h.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace tunova::commands::platform {

enum class FileKind { Regular, Directory, Link, Other };

struct FileStatus {
    FileKind kind = FileKind::Other;
    std::uint64_t size = 0;
    // Last modification, in nanoseconds since the epoch (as fine as the file
    // system keeps it). With the size and the change time it tells a changed
    // file from one the library cache already knows.
    std::int64_t modifiedNs = 0;
    // Last change of the file's content or status (the inode's change time),
    // in nanoseconds since the epoch. Unlike the modification time no tool
    // can set it back: a tag editor that restores the old modification time
    // after writing the same number of bytes still moves it. A system without
    // such a time gives the modification time here.
    std::int64_t changedNs = 0;
};

// Status of whatever is at `path`; links are followed unless `followLinks` is
// false. Fails with the system's text when nothing can be found there.
Result<FileStatus> fileStatus(const std::string& path, bool followLinks = true);

// The whole content of a regular file. Opening never waits (a named pipe is
// refused, not read); folders fail with the system's "Is a directory" text,
// pipes, devices and sockets with errors::kNotARegularFile, and a file larger
// than `maxBytes` with the system's "File too large" text, before any of it is
// read.
Result<std::string> readWholeFile(const std::string& path, std::uint64_t maxBytes);

// A read-only descriptor of the regular file at `path`, opened the same way
// (never waiting on a pipe; anything but a regular file refused), for callers
// that stream the file themselves. The caller closes it.
Result<int> openRegularFile(const std::string& path);
void closeFile(int fd);

// The absolute path of what `path` names with every link resolved, as the
// system's bytes.
Result<std::string> resolvedPath(const std::string& path);

// One entry of a folder listing. The status is read only when asked for, since
// most entries of a music folder never need it.
class DirectoryEntry {
public:
    virtual ~DirectoryEntry() = default;
    virtual const std::string& name() const = 0;
    // Links are reported as links, never followed.
    virtual FileKind kind() const = 0;
    // Nothing when the entry vanished since the listing.
    virtual std::optional<FileStatus> status() const = 0;
};

// Calls `visit` for every entry of the folder at `path` but "." and "..", in
// the order the system lists them. Entries whose kind cannot be told are
// skipped. Fails with the system's text when the folder cannot be listed (for
// example a path longer than the system allows).
Result<Unit> listDirectory(const std::string& path, const std::function<void(const DirectoryEntry&)>& visit);

// Starts `args[0]` (looked up on the search path) with the rest of `args`, no
// command interpreter in between; its input and output go nowhere and nobody
// waits for it. Fails with the system's text when it cannot be started.
Result<Unit> startProgram(const std::vector<std::string>& args);

struct ProgramRun {
    int exitCode = -1;  // -1 when it did not end normally
    std::string errorOutput;
};
// Runs a program to its end, collecting its error output.
Result<ProgramRun> runProgram(const std::vector<std::string>& args);

// Shows the file selected in the desktop's file manager (or at least opens its
// folder). Succeeds once a program has been asked to do so.
Result<Unit> revealInFileManager(const std::string& path);

// Hands an address to the desktop's default handler (the browser, the mail
// program). The address has been checked by the caller.
Result<Unit> openWithDefaultHandler(const std::string& url);

// Writes a line to the program's log (standard error), for things the user
// should be able to find out about but that do not fail a command.
void logWarning(const std::string& text);

}  // namespace tunova::commands::platform

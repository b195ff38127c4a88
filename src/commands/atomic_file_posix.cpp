// Rewriting a file safely on POSIX systems (see atomic_file.h).

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "atomic_file.h"
#include "platform.h"
#include "text.h"

namespace tunova::commands {

namespace {

// A temporary file whose writer is gone is removed only when it has not been
// touched for this long, in case its writer runs on another machine sharing
// the folder (where its process id means nothing here).
constexpr std::time_t kStaleAfterSeconds = 60;

Result<Unit> copyAll(int from, int to) {
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return osError(errno);
        }
        if (n == 0) return Unit{};
        auto written = writeAll(to, std::string_view(buffer, static_cast<std::size_t>(n)));
        if (!written) return written;
    }
}

std::string systemTempFolder() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

// Opens the regular file at `path` without waiting on anything else that may
// have taken its place since it was looked at.
int openRegular(const std::string& path, int flags, int* error) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = EINVAL;
        ::close(fd);
        return -1;
    }
    return fd;
}

// Writes the prepared content (`from`, read from its start) over the file at
// `path` and cuts it to the content's length.
//
// Content that grows the file needs new blocks, which a nearly full disk may
// not have: found out half-way through the copy, the file would be left with
// the new start over the old audio. So the room for the whole new content is
// claimed before the first byte changes, and a refusal leaves the file
// exactly as it was (its length put back).
Result<Unit> writeInPlace(int from, const std::string& path) {
    struct stat prepared {};
    if (::fstat(from, &prepared) != 0) return osError(errno);
    if (::lseek(from, 0, SEEK_SET) != 0) return osError(errno);
    int error = 0;
    const int to = openRegular(path, O_WRONLY, &error);
    if (to < 0)
        return error == EINVAL ? Result<Unit>(Error{errors::kNotARegularFile, codes::kNotARegularFile})
                               : osError(error);
    struct stat current {};
    if (::fstat(to, &current) != 0) {
        const int e = errno;
        ::close(to);
        return osError(e);
    }
    if (prepared.st_size > current.st_size) {
        // From the start: a sparse file's holes need blocks too when written over.
        const int refused = ::posix_fallocate(to, 0, prepared.st_size);
        if (refused != 0) {
            // Whatever part of the room was claimed goes again; the content before it was never touched.
            (void)::ftruncate(to, current.st_size);
            ::close(to);
            return osError(refused);
        }
    }
    auto copied = copyAll(from, to);
    if (copied && ::ftruncate(to, prepared.st_size) != 0) copied = osError(errno);
    if (copied && ::fsync(to) != 0) copied = osError(errno);
    if (::close(to) != 0 && copied) copied = osError(errno);
    return copied;
}

// Removes temporary files of this program's naming whose writer is gone: a
// kill or a power cut during a long tag write leaves one behind, as large as
// the track.
void removeStaleTemporaries(const std::string& folder) {
    std::vector<std::string> stale;
    const std::time_t now = std::time(nullptr);
    const std::string listed = folder.empty() ? std::string(".") : folder;
    (void)platform::listDirectory(listed, [&](const platform::DirectoryEntry& entry) {
        long pid = 0;
        if (entry.kind() != platform::FileKind::Regular || !isOwnTemporaryName(entry.name(), &pid)) return;
        if (pid <= 0 || pid > INT_MAX || pid == ::getpid()) return;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) return;  // its writer still runs
        const std::string path = pathJoin(folder, entry.name());
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || now - st.st_mtime < kStaleAfterSeconds) return;
        stale.push_back(path);
    });
    for (const auto& path : stale) ::unlink(path.c_str());
}

}  // namespace

Result<Unit> writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return osError(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    return Unit{};
}

Result<Unit> rewriteFile(const std::string& requestedPath, bool copyOriginal, const FillFn& fill) {
    // Writing through a link changes the file it points at, as a plain write
    // would; renaming over the link itself would replace the link instead.
    std::string path = requestedPath;
    struct stat linkInfo {};
    if (::lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            path = resolved;
            std::free(resolved);
        }
    }

    struct stat original {};
    bool exists = true;
    if (::stat(path.c_str(), &original) != 0) {
        if (errno != ENOENT) return osError(errno);
        exists = false;
    }
    if (exists) {
        // A pipe or device is never replaced by a regular file, and a folder
        // is not a file to write.
        if (S_ISDIR(original.st_mode)) return osError(EISDIR);
        if (!S_ISREG(original.st_mode)) return Error{errors::kNotARegularFile, codes::kNotARegularFile};
        // A file the user may not write stays as it is, even though its
        // folder would allow replacing it.
        if (::access(path.c_str(), W_OK) != 0) return osError(errno);
    }

    const auto name = pathFileName(path);
    if (!name) return osError(EISDIR);
    const auto parent = pathParent(path);
    const std::string folder = parent ? *parent : std::string();
    const bool folderWritable = ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;

    // A new file needs the folder; an existing one in a folder we may not
    // change is rewritten in place, from a copy prepared elsewhere.
    bool replaceByRename = !exists || (folderWritable && original.st_nlink == 1);
    const bool tempBeside = folderWritable || !exists;
    const std::string tempFolder = tempBeside ? folder : systemTempFolder();

    std::string tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempPath = pathJoin(tempFolder, temporaryName(*name, ::getpid()));
        // Beside the original the file may become it, so it gets the usual
        // permissions of a new file; a scratch copy elsewhere stays private.
        fd = ::open(tempPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, tempBeside ? 0666 : 0600);
        if (fd < 0 && errno != EEXIST) return osError(errno);
    }
    if (fd < 0) return osError(EEXIST);

    auto fail = [&](Error error) -> Result<Unit> {
        ::close(fd);
        ::unlink(tempPath.c_str());
        return error;
    };

    if (exists) {
        if (replaceByRename) {
            // The owner first: changing it clears set-id bits that the mode
            // below then restores.
            if (::fchown(fd, original.st_uid, original.st_gid) != 0) {
                struct stat made {};
                if (::fstat(fd, &made) != 0 || made.st_uid != original.st_uid || made.st_gid != original.st_gid)
                    replaceByRename = false;  // a rename would hand the file to someone else
            }
            if (replaceByRename && ::fchmod(fd, original.st_mode & 07777) != 0) return fail(osError(errno));
        }
        if (copyOriginal) {
            int error = 0;
            const int in = openRegular(path, O_RDONLY, &error);
            if (in < 0)
                return fail(error == EINVAL ? Error{errors::kNotARegularFile, codes::kNotARegularFile}
                                            : osError(error));
            auto copied = copyAll(in, fd);
            ::close(in);
            if (!copied) return fail(copied.failure());
        }
    }

    Result<Unit> filled = Unit{};
    try {
        filled = fill(tempPath, fd);
    } catch (const std::exception& e) {
        filled = Error{std::string("Could not write the file: ") + e.what(), codes::kWriteFailed};
    } catch (...) {
        filled = Error{"Could not write the file", codes::kWriteFailed};
    }
    if (!filled) return fail(filled.failure());
    if (::fsync(fd) != 0) return fail(osError(errno));
    if (exists) notifyReplacing(requestedPath);

    if (replaceByRename) {
        if (::close(fd) != 0) {
            const int e = errno;
            ::unlink(tempPath.c_str());
            return osError(e);
        }
        if (::rename(tempPath.c_str(), path.c_str()) != 0) {
            const int e = errno;
            ::unlink(tempPath.c_str());
            return osError(e);
        }
    } else {
        auto written = writeInPlace(fd, path);
        ::close(fd);
        ::unlink(tempPath.c_str());
        if (!written) return written;
    }
    if (folderWritable) removeStaleTemporaries(folder);
    if (!tempBeside) removeStaleTemporaries(tempFolder);
    return Unit{};
}

}  // namespace tunova::commands

namespace tunova::commands {

Result<Unit> rewriteFileByName(const std::string& path, bool copyOriginal, const FillByNameFn& fill) {
    return rewriteFile(path, copyOriginal, [&](const std::string& tempPath, int) { return fill(tempPath); });
}

}  // namespace tunova::commands

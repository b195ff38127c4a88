#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

#include "text.h"

namespace tunova::commands {

namespace {

Result<Unit> copyAll(int from, int to) {
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return osError(errno);
        }
        if (n == 0) return Unit{};
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return osError(errno);
            }
            done += w;
        }
    }
}

std::string uniqueSuffix() {
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    return std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rng() % 1000000);
}

}  // namespace

Result<Unit> replaceFileAtomically(const std::string& requestedPath, bool copyOriginal, const FillFn& fill) {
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
    const bool exists = ::stat(path.c_str(), &original) == 0;
    if (exists) {
        if (S_ISDIR(original.st_mode)) return osError(EISDIR);
        // A file the user may not write stays as it is, even though its
        // folder would allow replacing it.
        if (::access(path.c_str(), W_OK) != 0) return osError(errno);
    }

    const auto parent = pathParent(path);
    const auto name = pathFileName(path);
    if (!name) return osError(EISDIR);
    const std::string folder = parent ? *parent : std::string();

    std::string tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempPath = pathJoin(folder, "." + *name + ".tunova-" + uniqueSuffix() + ".tmp");
        fd = ::open(tempPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return osError(errno);
    }
    if (fd < 0) return osError(EEXIST);

    auto fail = [&](Error error) -> Result<Unit> {
        ::close(fd);
        ::unlink(tempPath.c_str());
        return error;
    };

    if (exists) {
        // Keep the original's permission bits (the new file got the umask's).
        if (::fchmod(fd, original.st_mode & 07777) != 0) return fail(osError(errno));
        if (::fchown(fd, original.st_uid, original.st_gid) != 0) {
            // Only an owner change may fail (we are not root); that is fine.
        }
        if (copyOriginal) {
            const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (in < 0) return fail(osError(errno));
            auto copied = copyAll(in, fd);
            ::close(in);
            if (!copied) return fail(Error{copied.error()});
        }
    }

    auto filled = fill(tempPath, fd);
    if (!filled) return fail(Error{filled.error()});
    if (::fsync(fd) != 0) return fail(osError(errno));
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
    return Unit{};
}

}  // namespace tunova::commands

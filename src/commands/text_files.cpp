#include "text_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "atomic_file.h"
#include "text.h"

namespace tunova::commands {

Result<std::string> readTextFile(const std::string& filePath) {
    const int fd = ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return osError(errno);
    std::string data;
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            return osError(e);
        }
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!isValidUtf8(data)) return Error{errors::kInvalidUtf8};
    return data;
}

Result<Unit> writeTextFile(const std::string& filePath, const std::string& content) {
    return replaceFileAtomically(filePath, false, [&](const std::string&, int fd) -> Result<Unit> {
        std::size_t done = 0;
        while (done < content.size()) {
            const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                return osError(errno);
            }
            done += static_cast<std::size_t>(n);
        }
        return Unit{};
    });
}

std::optional<std::string> lrcPathFor(const std::string& audioPath) {
    const auto stem = pathFileStem(audioPath);
    if (!stem) return std::nullopt;
    const auto parent = pathParent(audioPath);
    return pathJoin(parent ? *parent : audioPath, *stem + ".lrc");
}

Result<std::string> readLrcFile(const std::string& audioPath) {
    const auto lrc = lrcPathFor(audioPath);
    if (!lrc) return Error{errors::kInvalidFilePath};
    struct stat st {};
    if (::stat(lrc->c_str(), &st) != 0) return Error{errors::kLrcFileNotFound};
    return readTextFile(*lrc);
}

}  // namespace tunova::commands

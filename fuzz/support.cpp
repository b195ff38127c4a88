#include "support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tunova::fuzz {

namespace {

constexpr std::string_view kPrefix = "tunova-fuzz-";

void removeScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(scratchDir(), ignored);
}

// A crash ends the process without its exit handlers, and crashes are what a
// fuzzer looks for: the folders of processes that are gone are removed here.
void removeStaleScratchDirs(const std::filesystem::path& base) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(base, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kPrefix, 0) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + kPrefix.size(), &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), ignored);
    }
}

}  // namespace

const std::string& scratchDir() {
    static const std::string dir = [] {
        // Every input is written to a file, so a folder in memory matters: on
        // a disk-backed /tmp the targets ran about ten times slower.
        const char* tmp = std::getenv("TMPDIR");
        const std::string base = ::access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
        removeStaleScratchDirs(base);
        // Named after the process, so that a later run can tell it is stale.
        std::string path = base + "/" + std::string(kPrefix) + std::to_string(::getpid());
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);  // left by an earlier process with this id
        if (::mkdir(path.c_str(), 0700) != 0) fail(__FILE__, __LINE__, "cannot make a scratch folder");
        return path;
    }();
    static const bool cleanupRegistered = std::atexit(removeScratchDir) == 0;
    (void)cleanupRegistered;
    return dir;
}

std::string writeScratchFile(std::string_view name, const std::uint8_t* data, std::size_t size) {
    std::string path = scratchDir() + "/" + std::string(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail(__FILE__, __LINE__, "cannot create a scratch file");
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail(__FILE__, __LINE__, "cannot write a scratch file");
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return path;
}

std::string writeScratchFile(std::string_view name, std::string_view data) {
    return writeScratchFile(name, reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

void clearScratchDir() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(scratchDir(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

void fail(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: fuzz property broken: %s\n", file, line, what);
    std::abort();
}

}  // namespace tunova::fuzz

// The commands' operating-system services on Linux and other POSIX systems.

#include "platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <thread>

#include "shell_commands.h"
#include "text.h"

extern char** environ;

namespace tunova::commands {

std::string osErrorText(int errorNumber) {
    char buffer[256];
    // GNU strerror_r returns the message, which may or may not live in buffer.
    const char* message = strerror_r(errorNumber, buffer, sizeof buffer);
    return std::string(message) + " (os error " + std::to_string(errorNumber) + ")";
}

std::string osErrorCode(int errorNumber) {
    switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
        return codes::kNotFound;
    case EACCES:
    case EPERM:
        return codes::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
        return codes::kNoSpace;
    case EROFS:
        return codes::kReadOnly;
    case EISDIR:
        return codes::kIsDirectory;
    case EFBIG:
        return codes::kTooLarge;
    case ENAMETOOLONG:
        return codes::kNameTooLong;
    case EBUSY:
    case ETXTBSY:
        return codes::kInUse;
    case EIO:
        return codes::kDeviceError;
    default:
        return {};
    }
}

namespace platform {

namespace {

FileKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Directory;
    if (S_ISLNK(mode)) return FileKind::Link;
    return FileKind::Other;
}

std::int64_t nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(time.tv_nsec);
}

FileStatus statusOf(const struct stat& st) {
    return FileStatus{kindOf(st.st_mode), static_cast<std::uint64_t>(st.st_size), nanoseconds(st.st_mtim),
                      nanoseconds(st.st_ctim)};
}

}  // namespace

Result<FileStatus> fileStatus(const std::string& path, bool followLinks) {
    struct stat st {};
    const int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0) return osError(errno);
    return statusOf(st);
}

Result<std::string> resolvedPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return osError(errno);
    std::string out(resolved);
    std::free(resolved);
    return out;
}

Result<int> openRegularFile(const std::string& path) {
    // Sockets cannot even be opened; pipes and devices need not be.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) return osError(errno);
    if (S_ISDIR(before.st_mode)) return osError(EISDIR);
    if (!S_ISREG(before.st_mode)) return Error{errors::kNotARegularFile, codes::kNotARegularFile};
    // Non-blocking, so that a pipe put in the file's place since cannot hold
    // the open up; the check below then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return osError(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return osError(e);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) return osError(EISDIR);
        return Error{errors::kNotARegularFile, codes::kNotARegularFile};
    }
    // Reads of a regular file never wait anyway; clear the flag so that
    // whoever streams it sees ordinary blocking reads.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void closeFile(int fd) { ::close(fd); }

Result<std::string> readWholeFile(const std::string& path, std::uint64_t maxBytes) {
    auto opened = openRegularFile(path);
    if (!opened) return opened.failure();
    const int fd = opened.value();
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return osError(e);
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return osError(EFBIG);
    }
    std::string data;
    data.reserve(static_cast<std::size_t>(st.st_size));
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
        // A file that grows while it is read still stops at the limit.
        if (data.size() > maxBytes) {
            ::close(fd);
            return osError(EFBIG);
        }
    }
    ::close(fd);
    return data;
}

namespace {

class PosixEntry final : public DirectoryEntry {
public:
    PosixEntry(int dirFd, std::string name, FileKind kind) : dirFd_(dirFd), name_(std::move(name)), kind_(kind) {}

    const std::string& name() const override { return name_; }
    FileKind kind() const override { return kind_; }
    std::optional<FileStatus> status() const override {
        struct stat st {};
        if (::fstatat(dirFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
        return statusOf(st);
    }

private:
    int dirFd_;
    std::string name_;
    FileKind kind_;
};

}  // namespace

Result<Unit> listDirectory(const std::string& path, const std::function<void(const DirectoryEntry&)>& visit) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return osError(errno);
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        FileKind kind = FileKind::Other;
        switch (entry->d_type) {
        case DT_REG:
            kind = FileKind::Regular;
            break;
        case DT_DIR:
            kind = FileKind::Directory;
            break;
        case DT_LNK:
            kind = FileKind::Link;
            break;
        case DT_UNKNOWN: {
            // Some file systems do not fill in the type; ask for it.
            struct stat st {};
            if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            kind = kindOf(st.st_mode);
            break;
        }
        default:
            break;
        }
        visit(PosixEntry(dirFd, std::string(name), kind));
    }
    ::closedir(dir);
    return Unit{};
}

namespace {

struct Spawned {
    pid_t pid = -1;
    int error = 0;
};

// Starts the program with its input and output on /dev/null; when `errorPipe`
// is given, its error output goes there instead.
Spawned spawn(const std::vector<std::string>& args, int errorPipe = -1) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (errorPipe >= 0)
        posix_spawn_file_actions_adddup2(&actions, errorPipe, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Spawned result;
    result.error = posix_spawnp(&result.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result.error != 0) result.pid = -1;
    return result;
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// File addresses need absolute paths; a relative one is taken from the
// current folder.
std::string absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return "/" + path;
    return pathJoin(cwd, path);
}

// Asks the desktop's file manager over D-Bus to show the file selected.
// True when the request reached a file manager: it answered, or it is being
// started and did not answer in time (it will still show the file, so
// opening the folder as well would give the user two windows).
bool askFileManager(const std::string& uri) {
    const auto run = runProgram({"dbus-send", "--session", "--print-reply", "--reply-timeout=5000",
                                 "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                 "org.freedesktop.FileManager1.ShowItems", "array:string:" + uri, "string:"});
    if (!run) return false;
    if (run.value().exitCode == 0) return true;
    const std::string& errors = run.value().errorOutput;
    return errors.find("NoReply") != std::string::npos || errors.find("Timeout") != std::string::npos;
}

}  // namespace

Result<Unit> startProgram(const std::vector<std::string>& args) {
    const Spawned started = spawn(args);
    if (started.error != 0) return osError(started.error);
    // The program lives on by itself; a thread collects its exit status so
    // that no finished child is left behind as a zombie.
    std::thread([pid = started.pid] { waitFor(pid); }).detach();
    return Unit{};
}

Result<ProgramRun> runProgram(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return osError(errno);
    const Spawned call = spawn(args, pipeFds[1]);
    ::close(pipeFds[1]);
    ProgramRun run;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) run.errorOutput.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    if (call.error != 0) return osError(call.error);
    run.exitCode = waitFor(call.pid);
    return run;
}

Result<Unit> revealInFileManager(const std::string& path) {
    if (askFileManager(fileUri(absolute(path)))) return Unit{};
    // No file manager offers the service: open the file's folder instead.
    const auto parent = pathParent(path);
    const std::string folder = parent && !parent->empty() ? *parent : std::string(".");
    return startProgram({"xdg-open", fileUri(absolute(folder))});
}

Result<Unit> openWithDefaultHandler(const std::string& url) {
    // The address travels as one argument; no command interpreter sees it.
    return startProgram({"xdg-open", url});
}

void logWarning(const std::string& text) {
    const std::string line = "tunova: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace platform

}  // namespace tunova::commands

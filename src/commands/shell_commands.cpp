#include "shell_commands.h"

#include <cctype>
#include <string_view>
#include <thread>
#include <vector>

#include "text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace tunova::commands {

namespace {

bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string fileUri(const std::string& absolutePath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : absolutePath) {
        if (isUnreserved(c) || c == '/') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

std::optional<std::string> refusedUrlReason(const std::string& url) {
    // The scheme is everything before the first ":" and must be one of three.
    const auto colon = url.find(':');
    std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https" && scheme != "mailto")
        return "Refused to open \"" + url + "\": only http, https and mailto addresses can be opened";
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F)
            return std::string("Refused to open the address: it contains control characters");
    return std::nullopt;
}

#ifdef _WIN32

namespace {

std::wstring widen(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// Quotes one argument by the rules the C runtime uses to split a command line.
std::wstring quoteArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') { ++backslashes; continue; }
        if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
        else out.append(backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

Error lastWindowsError() {
    const DWORD code = GetLastError();
    char* message = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&message), 0, nullptr);
    std::string text = message ? message : "Unknown error";
    LocalFree(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return Error{text + " (os error " + std::to_string(code) + ")"};
}

}  // namespace

Result<Unit> showItemInFolder(const std::string& filePath) {
    std::wstring commandLine = L"explorer /select, " + quoteArgument(widen(filePath));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return lastWindowsError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return Unit{};
}

Result<Unit> openExternalUrl(const std::string& url) {
    if (auto reason = refusedUrlReason(url)) return Error{*reason};
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32) return lastWindowsError();
    return Unit{};
}

#else

namespace {

// Starts `argv[0]` (looked up on PATH) with the given arguments and no shell.
// Its output goes nowhere. Returns the process id or the spawn error number.
struct Spawned {
    pid_t pid = -1;
    int error = 0;
};

// When `errorPipe` is given, the program's error output goes into it instead.
Spawned spawn(const std::vector<std::string>& args, int errorPipe = -1) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (errorPipe >= 0) posix_spawn_file_actions_adddup2(&actions, errorPipe, STDERR_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Spawned result;
    result.error = posix_spawnp(&result.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result.error != 0) result.pid = -1;
    return result;
}

// The started program lives on by itself; a thread collects its exit status
// so that no finished child is left behind as a zombie.
void reapLater(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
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

Result<Unit> startDetached(const std::vector<std::string>& args) {
    const Spawned started = spawn(args);
    if (started.error != 0) return osError(started.error);
    reapLater(started.pid);
    return Unit{};
}

// Asks the desktop's file manager over D-Bus to show the file selected.
// True when the request reached a file manager: it answered, or it is being
// started and did not answer in time (it will still show the file, so
// opening the folder as well would give the user two windows).
bool askFileManager(const std::string& uri) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    const Spawned call = spawn({"dbus-send", "--session", "--print-reply", "--reply-timeout=5000",
                                "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                "org.freedesktop.FileManager1.ShowItems", "array:string:" + uri, "string:"},
                               pipeFds[1]);
    ::close(pipeFds[1]);
    std::string errors;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) errors.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    if (call.error != 0) return false;
    if (waitFor(call.pid) == 0) return true;
    return errors.find("NoReply") != std::string::npos || errors.find("Timeout") != std::string::npos;
}

}  // namespace

Result<Unit> showItemInFolder(const std::string& filePath) {
    if (askFileManager(fileUri(absolute(filePath)))) return Unit{};
    // No file manager offers the service: open the file's folder instead.
    const auto parent = pathParent(filePath);
    const std::string folder = parent && !parent->empty() ? *parent : std::string(".");
    return startDetached({"xdg-open", fileUri(absolute(folder))});
}

Result<Unit> openExternalUrl(const std::string& url) {
    if (auto reason = refusedUrlReason(url)) return Error{*reason};
    // The address travels as one argument; no command interpreter sees it.
    return startDetached({"xdg-open", url});
}

#endif

}  // namespace tunova::commands

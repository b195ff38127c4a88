// The commands' operating-system services on Windows (see platform.h), and
// the path and error helpers the other Windows files share
// (platform_windows.h).

#include "platform_windows.h"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <vector>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform.h"
#include "text.h"

namespace tunova::commands {

std::string osErrorText(int errorNumber) {
    return std::string(std::strerror(errorNumber)) + " (os error " + std::to_string(errorNumber) + ")";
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
        return codes::kInUse;
    case EIO:
        return codes::kDeviceError;
    default:
        return {};
    }
}

namespace platform {

namespace windows {

std::string narrow(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        // An unpaired surrogate is written like any other code point of its
        // range: three bytes that UTF-8 does not allow.
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::wstring widen(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b0 = byte(i);
        std::uint32_t cp = 0xFFFD;
        std::size_t length = 1;
        if (b0 < 0x80) {
            cp = b0;
        } else if (b0 >= 0xC2 && b0 <= 0xDF && continuation(i + 1)) {
            cp = ((b0 & 0x1Fu) << 6) | (byte(i + 1) & 0x3Fu);
            length = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF && continuation(i + 1) && continuation(i + 2)) {
            cp = ((b0 & 0x0Fu) << 12) | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu);
            length = 3;
            if (cp < 0x800) cp = 0xFFFD;  // overlong; surrogates pass (see platform_windows.h)
        } else if (b0 >= 0xF0 && b0 <= 0xF4 && continuation(i + 1) && continuation(i + 2) && continuation(i + 3)) {
            cp = ((b0 & 0x07u) << 18) | ((byte(i + 1) & 0x3Fu) << 12) | ((byte(i + 2) & 0x3Fu) << 6) |
                 (byte(i + 3) & 0x3Fu);
            length = 4;
            if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
        }
        if (cp >= 0x10000) {
            out += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(cp);
        }
        i += length;
    }
    return out;
}

namespace {

bool startsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

namespace {

// The path from its root on with "." and empty components dropped and ".."
// taking the one before it away (never the root).
std::wstring normalized(std::wstring_view root, std::wstring_view rest) {
    std::vector<std::wstring_view> parts;
    while (!rest.empty()) {
        const auto cut = rest.find(L'\\');
        const std::wstring_view part = rest.substr(0, cut);
        rest = cut == std::wstring_view::npos ? std::wstring_view{} : rest.substr(cut + 1);
        if (part.empty() || part == L".") continue;
        if (part == L"..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::wstring out(root);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += L'\\';
        out += parts[i];
    }
    return out;
}

std::wstring absoluteOf(const std::wstring& path) {
    // \folder (from the current drive's root) and C:folder (from that
    // drive's current folder) follow the system's own rules.
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed) return path;
    full.resize(written);
    return full;
}

}  // namespace

std::wstring systemPath(const std::string& path) {
    std::wstring wide = widen(path);
    if (startsWith(wide, L"\\\\?\\")) return wide;
    for (auto& c : wide)
        if (c == L'/') c = L'\\';
    if (startsWith(wide, L"\\\\.\\") || wide.empty()) return wide;
    // Every name is taken as it is written: a file called "CON" or "nul.txt"
    // or one whose name ends in a dot or a space is that file in its folder,
    // as the folder listing shows it, never a device or another name. So the
    // path is made absolute and resolved here rather than by the system's
    // name rules, and handed over in the \\?\ form that skips them.
    const bool relative = !(wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\') &&
                          !(wide.size() >= 2 && wide[0] == L'\\' && wide[1] == L'\\');
    if (relative) {
        if (!wide.empty() && wide[0] != L'\\' && !(wide.size() >= 2 && wide[1] == L':')) {
            const DWORD needed = GetCurrentDirectoryW(0, nullptr);
            std::wstring current(needed, L'\0');
            current.resize(GetCurrentDirectoryW(needed, current.data()));
            wide = current + L'\\' + wide;
        } else {
            wide = absoluteOf(wide);
        }
    }
    if (wide.size() >= 2 && wide[0] == L'\\' && wide[1] == L'\\') {
        // \\server\share\rest: the server and share make the root.
        const auto server = wide.find(L'\\', 2);
        const auto share = server == std::wstring::npos ? server : wide.find(L'\\', server + 1);
        const std::wstring_view view = wide;
        if (share == std::wstring::npos) return L"\\\\?\\UNC\\" + wide.substr(2);
        return normalized(L"\\\\?\\UNC\\" + wide.substr(2, share - 1), view.substr(share + 1));
    }
    if (wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\') {
        const std::wstring_view view = wide;
        return normalized(L"\\\\?\\" + wide.substr(0, 3), view.substr(3));
    }
    return wide;
}

std::string fromSystemPath(std::wstring_view path) {
    if (startsWith(path, L"\\\\?\\UNC\\")) return "\\\\" + narrow(path.substr(8));
    if (startsWith(path, L"\\\\?\\") && path.size() >= 6 && path[5] == L':') return narrow(path.substr(4));
    return narrow(path);
}

namespace {

// The code of a Windows error's kind, as osErrorCode gives it for errno values.
std::string windowsErrorCode(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
        return codes::kNotFound;
    case ERROR_ACCESS_DENIED:
        return codes::kPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return codes::kNoSpace;
    case ERROR_WRITE_PROTECT:
        return codes::kReadOnly;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
        return codes::kInUse;
    case ERROR_FILENAME_EXCED_RANGE:
        return codes::kNameTooLong;
    case ERROR_INVALID_NAME:
        return codes::kInvalidPath;
    case ERROR_FILE_TOO_LARGE:
        return codes::kTooLarge;
    case ERROR_CRC:
    case ERROR_NOT_READY:
    case ERROR_IO_DEVICE:
        return codes::kDeviceError;
    default:
        return {};
    }
}

}  // namespace

Error errorOf(DWORD code) {
    wchar_t* message = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string text = message ? narrow(message) : "Unknown error";
    LocalFree(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return Error{text + " (os error " + std::to_string(code) + ")", windowsErrorCode(code)};
}

Error lastError() { return errorOf(GetLastError()); }

std::int64_t fileTimeNs(const FILETIME& time) {
    // 100-nanosecond steps since 1601-01-01.
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return (ticks - 116444736000000000LL) * 100;
}

}  // namespace windows

using namespace windows;

namespace {

// Closes a handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() {
        if (valid()) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    HANDLE release() {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }

private:
    HANDLE h_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool isLinkTag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

FileKind kindOf(DWORD attributes, DWORD reparseTag) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && isLinkTag(reparseTag)) return FileKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::Directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return FileKind::Other;
    return FileKind::Regular;
}

std::uint64_t sizeOf(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

}  // namespace

namespace {

std::int64_t largeTimeNs(const LARGE_INTEGER& time) {
    // 100-nanosecond steps since 1601-01-01, as in a FILETIME.
    return (time.QuadPart - 116444736000000000LL) * 100;
}

// The status read through an open handle. Only FILE_BASIC_INFO holds the
// change time (the last change of the content or the attributes, which no
// tool sets back), so every status comes this way. The attributes, the reparse
// tag and whether `path` is a link come from the caller, who looked first.
std::optional<FileStatus> statusByHandle(const std::wstring& name, bool openLink, FileKind linkKind) {
    const Handle file(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | (openLink ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr));
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!file.valid() || !GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(file.get(), FileStandardInfo, &standard, sizeof standard))
        return std::nullopt;
    const FileKind kind = openLink ? linkKind : kindOf(basic.FileAttributes & ~FILE_ATTRIBUTE_REPARSE_POINT, 0);
    const std::uint64_t size = kind == FileKind::Regular ? static_cast<std::uint64_t>(standard.EndOfFile.QuadPart) : 0;
    return FileStatus{kind, size, largeTimeNs(basic.LastWriteTime), largeTimeNs(basic.ChangeTime)};
}

}  // namespace

Result<FileStatus> fileStatus(const std::string& path, bool followLinks) {
    const std::wstring name = systemPath(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) return lastError();
    bool link = false;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        DWORD tag = 0;
        WIN32_FIND_DATAW found{};
        const HANDLE find = FindFirstFileExW(name.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
        if (find != INVALID_HANDLE_VALUE) {
            tag = found.dwReserved0;
            FindClose(find);
        }
        link = isLinkTag(tag);
    }
    if (auto status = statusByHandle(name, link && !followLinks, FileKind::Link)) return *status;
    // A link whose target is gone, or a file the system lets no one open
    // (not even for its attributes): the listing's status, with the
    // modification time standing in for the change time.
    if (link && followLinks) return lastError();
    const std::int64_t modified = fileTimeNs(data.ftLastWriteTime);
    if (link) return FileStatus{FileKind::Link, 0, modified, modified};
    const FileKind kind = kindOf(data.dwFileAttributes, 0);
    return FileStatus{kind, kind == FileKind::Regular ? sizeOf(data.nFileSizeHigh, data.nFileSizeLow) : 0, modified,
                      modified};
}

Result<std::string> resolvedPath(const std::string& path) {
    const Handle file(CreateFileW(systemPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return lastError();
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD n = GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return lastError();
        if (n < buffer.size()) {
            buffer.resize(n);
            return fromSystemPath(buffer);
        }
        buffer.assign(n + 1, L'\0');
    }
    return errorOf(ERROR_FILENAME_EXCED_RANGE);
}

Result<int> openRegularFile(const std::string& path) {
    const std::wstring name = systemPath(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return lastError();
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return osError(EISDIR);
    // Others may go on reading, writing, renaming or deleting the file while
    // it is read, as they may on Linux.
    Handle file(
        CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return lastError();
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info))
        return Error{errors::kNotARegularFile, codes::kNotARegularFile};
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return osError(EISDIR);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_RDONLY | _O_BINARY);
    if (fd < 0) return osError(errno);
    file.release();
    return fd;
}

void closeFile(int fd) { _close(fd); }

Result<std::string> readWholeFile(const std::string& path, std::uint64_t maxBytes) {
    auto opened = openRegularFile(path);
    if (!opened) return opened.failure();
    const int fd = opened.value();
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) {
        Error error = lastError();
        _close(fd);
        return error;
    }
    if (static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
        _close(fd);
        return osError(EFBIG);
    }
    std::string data;
    data.reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[1 << 16];
    while (true) {
        DWORD n = 0;
        if (!ReadFile(handle, buffer, sizeof buffer, &n, nullptr)) {
            Error error = lastError();
            _close(fd);
            return error;
        }
        if (n == 0) break;
        data.append(buffer, n);
        // A file that grows while it is read still stops at the limit.
        if (data.size() > maxBytes) {
            _close(fd);
            return osError(EFBIG);
        }
    }
    _close(fd);
    return data;
}

namespace {

class WindowsEntry final : public DirectoryEntry {
public:
    explicit WindowsEntry(const FILE_ID_BOTH_DIR_INFO& info)
        : name_(narrow(std::wstring_view(info.FileName, info.FileNameLength / sizeof(wchar_t)))) {
        // A reparse point's tag is kept where the extended attributes' size
        // would be.
        kind_ = kindOf(info.FileAttributes, (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? info.EaSize : 0);
        status_ =
            FileStatus{kind_, kind_ == FileKind::Regular ? static_cast<std::uint64_t>(info.EndOfFile.QuadPart) : 0,
                       largeTimeNs(info.LastWriteTime), largeTimeNs(info.ChangeTime)};
    }

    const std::string& name() const override { return name_; }
    FileKind kind() const override { return kind_; }
    // The listing already holds the status; links are not followed.
    std::optional<FileStatus> status() const override { return status_; }

private:
    std::string name_;
    FileKind kind_;
    FileStatus status_;
};

}  // namespace

// The folder is read through its handle in FILE_ID_BOTH_DIR_INFO records:
// unlike FindFirstFile's, they hold each entry's change time, so a scan's
// stamps are the ones fileStatus gives.
Result<Unit> listDirectory(const std::string& path, const std::function<void(const DirectoryEntry&)>& visit) {
    const Handle dir(CreateFileW(systemPath(path).c_str(), FILE_LIST_DIRECTORY, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!dir.valid()) {
        const DWORD code = GetLastError();
        if (code == ERROR_DIRECTORY || code == ERROR_INVALID_NAME) return errorOf(ERROR_DIRECTORY);
        return errorOf(code);
    }
    // A file where a folder was expected reads as "not a folder".
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(dir.get(), FileBasicInfo, &basic, sizeof basic)) return lastError();
    if (!(basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return errorOf(ERROR_DIRECTORY);
    std::vector<std::uint64_t> buffer(64 * 1024 / sizeof(std::uint64_t));
    const DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(std::uint64_t));
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(dir.get(), kind, buffer.data(), bytes)) {
        kind = FileIdBothDirectoryInfo;
        const auto* at = reinterpret_cast<const unsigned char*>(buffer.data());
        while (true) {
            const auto& info = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
            const std::wstring_view name(info.FileName, info.FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") visit(WindowsEntry(info));
            if (info.NextEntryOffset == 0) break;
            at += info.NextEntryOffset;
        }
    }
    const DWORD code = GetLastError();
    // ERROR_FILE_NOT_FOUND: an empty drive root.
    if (code != ERROR_NO_MORE_FILES && code != ERROR_FILE_NOT_FOUND) return errorOf(code);
    return Unit{};
}

namespace {

// Quotes one argument by the rules the C runtime uses to split a command line.
std::wstring quoteArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            out.append(backslashes * 2 + 1, L'\\');
        else
            out.append(backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

std::wstring commandLine(const std::vector<std::string>& args) {
    std::wstring line;
    for (const auto& arg : args) {
        if (!line.empty()) line += L' ';
        line += quoteArgument(widen(arg));
    }
    return line;
}

// Starts the program with its input and output on NUL; when `errorOutput`
// is given, its error output goes there instead. The program is looked up on
// the search path by CreateProcessW.
Result<PROCESS_INFORMATION> spawn(const std::vector<std::string>& args, HANDLE errorOutput = nullptr) {
    if (args.empty()) return errorOf(ERROR_INVALID_PARAMETER);
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const Handle nul(
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, kShareAll, &inheritable, OPEN_EXISTING, 0, nullptr));
    if (!nul.valid()) return lastError();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.get();
    startup.hStdOutput = nul.get();
    startup.hStdError = errorOutput ? errorOutput : nul.get();
    PROCESS_INFORMATION process{};
    std::wstring line = commandLine(args);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process))
        return lastError();
    CloseHandle(process.hThread);
    return process;
}

}  // namespace

Result<Unit> startProgram(const std::vector<std::string>& args) {
    auto started = spawn(args);
    if (!started) return started.failure();
    // Nobody waits for it; Windows keeps no finished child around.
    CloseHandle(started.value().hProcess);
    return Unit{};
}

Result<ProgramRun> runProgram(const std::vector<std::string>& args) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return lastError();
    const Handle reader(readEnd);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    auto started = spawn(args, writeEnd);
    CloseHandle(writeEnd);
    if (!started) return started.failure();
    const Handle process(started.value().hProcess);
    ProgramRun run;
    char buffer[512];
    DWORD n = 0;
    while (ReadFile(reader.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) run.errorOutput.append(buffer, n);
    WaitForSingleObject(process.get(), INFINITE);
    DWORD exitCode = 0;
    run.exitCode = GetExitCodeProcess(process.get(), &exitCode) ? static_cast<int>(exitCode) : -1;
    return run;
}

Result<Unit> revealInFileManager(const std::string& filePath) {
    std::wstring line = L"explorer /select, " + quoteArgument(widen(filePath));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return lastError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return Unit{};
}

Result<Unit> openWithDefaultHandler(const std::string& url) {
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32) return lastError();
    return Unit{};
}

void logWarning(const std::string& text) {
    const std::string line = "tunova: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace platform

}  // namespace tunova::commands

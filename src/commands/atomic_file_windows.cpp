// Rewriting a file safely on Windows (see atomic_file.h). The prepared copy
// takes the original's place with ReplaceFileW, which keeps the original's
// attributes, security and creation time; a new file is moved into place with
// MoveFileExW. Where a replace would change more than the content (a file
// with more than one hard link) or the folder refuses new files, the copy is
// written into the original in place.

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <vector>

#include "atomic_file.h"
#include "platform.h"
#include "platform_windows.h"
#include "text.h"

namespace tunova::commands {

namespace {

using platform::windows::errorOf;
using platform::windows::fileTimeNs;
using platform::windows::lastError;
using platform::windows::systemPath;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A temporary file whose writer is gone is removed only when it has not been
// touched for this long, in case its writer runs on another machine sharing
// the folder (where its process id means nothing here).
constexpr std::int64_t kStaleAfterNs = 60LL * 1'000'000'000;

struct HandleCloser {
    HANDLE h;
    ~HandleCloser() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

Result<Unit> copyAll(HANDLE from, HANDLE to) {
    std::vector<char> buffer(1 << 16);
    while (true) {
        DWORD n = 0;
        if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) return lastError();
        if (n == 0) return Unit{};
        DWORD written = 0;
        for (DWORD done = 0; done < n; done += written)
            if (!WriteFile(to, buffer.data() + done, n - done, &written, nullptr)) return lastError();
    }
}

std::string systemTempFolder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    if (n == 0 || n > MAX_PATH) return ".";
    return platform::windows::narrow(std::wstring_view(buffer, n));
}

bool processRuns(long pid) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
    DWORD code = 0;
    const bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return runs;
}

// Removes temporary files of this program's naming whose writer is gone.
void removeStaleTemporaries(const std::string& folder) {
    std::vector<std::string> stale;
    FILETIME nowTime{};
    GetSystemTimeAsFileTime(&nowTime);
    const std::int64_t now = fileTimeNs(nowTime);
    (void)platform::listDirectory(
        folder.empty() ? std::string(".") : folder, [&](const platform::DirectoryEntry& entry) {
            long pid = 0;
            if (entry.kind() != platform::FileKind::Regular || !isOwnTemporaryName(entry.name(), &pid)) return;
            if (pid <= 0 || pid == static_cast<long>(GetCurrentProcessId()) || processRuns(pid)) return;
            const auto status = entry.status();
            if (!status || now - status->modifiedNs < kStaleAfterNs) return;
            stale.push_back(pathJoin(folder, entry.name()));
        });
    for (const auto& path : stale) DeleteFileW(systemPath(path).c_str());
}

// Writes the prepared content over the original's, in place.
Result<Unit> writeInPlace(HANDLE prepared, const std::wstring& original) {
    const HANDLE to = CreateFileW(original.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (to == INVALID_HANDLE_VALUE) return lastError();
    const HandleCloser closeTo{to};
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(prepared, start, nullptr, FILE_BEGIN)) return lastError();
    auto copied = copyAll(prepared, to);
    if (copied && !SetEndOfFile(to)) copied = lastError();
    if (copied && !FlushFileBuffers(to)) copied = lastError();
    return copied;
}

Result<Unit> rewrite(const std::string& requestedPath, bool copyOriginal, const FillFn* fillDescriptor,
                     const FillByNameFn* fillByName) {
    // Writing through a link changes the file it points at, as a plain write
    // would; replacing the link itself would lose it.
    std::string path = requestedPath;
    if (const auto status = platform::fileStatus(path, false);
        status && status.value().kind == platform::FileKind::Link)
        if (auto resolved = platform::resolvedPath(path)) path = resolved.value();

    const std::wstring target = systemPath(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) return lastError();
    DWORD links = 1;
    if (exists) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return osError(EISDIR);
        if (attributes & FILE_ATTRIBUTE_DEVICE) return Error{errors::kNotARegularFile, codes::kNotARegularFile};
        // A read-only file stays as it is, even though its folder would
        // allow replacing it (Windows itself refuses to write it).
        if (attributes & FILE_ATTRIBUTE_READONLY) return errorOf(ERROR_ACCESS_DENIED);
        const HANDLE original =
            CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
        if (original == INVALID_HANDLE_VALUE) return lastError();
        const HandleCloser closeOriginal{original};
        BY_HANDLE_FILE_INFORMATION info{};
        if (GetFileType(original) != FILE_TYPE_DISK || !GetFileInformationByHandle(original, &info))
            return Error{errors::kNotARegularFile, codes::kNotARegularFile};
        links = info.nNumberOfLinks;
        // A file another program holds open without sharing it fails here,
        // before anything is written beside it: a failed ReplaceFileW may
        // leave its own backup copy in the folder (Wine's does).
        const HANDLE probe = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll, nullptr,
                                         OPEN_EXISTING, 0, nullptr);
        if (probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION)
            return errorOf(ERROR_SHARING_VIOLATION);
        if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
    }

    const auto name = pathFileName(path);
    if (!name) return osError(EISDIR);
    const auto parent = pathParent(path);
    const std::string folder = parent ? *parent : std::string();

    // Beside the original first; a folder that refuses new files leaves the
    // copy to the temporary folder and the write in place.
    std::string tempPath;
    HANDLE temp = INVALID_HANDLE_VALUE;
    bool tempBeside = true;
    for (int attempt = 0; attempt < 32 && temp == INVALID_HANDLE_VALUE; ++attempt) {
        tempPath = pathJoin(tempBeside ? folder : systemTempFolder(),
                            temporaryName(*name, static_cast<long>(GetCurrentProcessId())));
        temp = CreateFileW(systemPath(tempPath).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (temp != INVALID_HANDLE_VALUE) break;
        const DWORD code = GetLastError();
        if (code == ERROR_ACCESS_DENIED && tempBeside && exists) {
            tempBeside = false;
            continue;
        }
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) return errorOf(code);
    }
    if (temp == INVALID_HANDLE_VALUE) return errorOf(ERROR_FILE_EXISTS);
    const std::wstring tempName = systemPath(tempPath);
    const bool replaceByRename = !exists || (tempBeside && links == 1);

    auto fail = [&](Error error) -> Result<Unit> {
        if (temp != INVALID_HANDLE_VALUE) CloseHandle(temp);
        DeleteFileW(tempName.c_str());
        return error;
    };

    if (exists && copyOriginal) {
        const HANDLE in = CreateFileW(target.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (in == INVALID_HANDLE_VALUE) return fail(lastError());
        auto copied = copyAll(in, temp);
        CloseHandle(in);
        if (!copied) return fail(copied.failure());
    }

    Result<Unit> filled = Unit{};
    try {
        if (fillDescriptor) {
            const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(temp), _O_RDWR | _O_BINARY);
            if (fd < 0) return fail(osError(errno));
            filled = (*fillDescriptor)(tempPath, fd);
            // The descriptor owns the handle now; a fresh one serves what follows.
            FlushFileBuffers(temp);
            _close(fd);
        } else {
            CloseHandle(temp);
            filled = (*fillByName)(tempPath);
        }
        temp = INVALID_HANDLE_VALUE;
    } catch (const std::exception& e) {
        filled = Error{std::string("Could not write the file: ") + e.what(), codes::kWriteFailed};
    } catch (...) {
        filled = Error{"Could not write the file", codes::kWriteFailed};
    }
    if (!filled) return fail(filled.failure());
    if (exists) notifyReplacing(requestedPath);

    if (replaceByRename) {
        const bool moved =
            exists ? ReplaceFileW(target.c_str(), tempName.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)
                   : MoveFileExW(tempName.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!moved) return fail(lastError());
        // ReplaceFileW carries the original's attributes over on Windows, but
        // not every implementation does (Wine's renames): the file keeps them
        // (hidden, system, archive) whichever did the replace.
        if (exists) {
            constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                   FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
            const DWORD now = GetFileAttributesW(target.c_str());
            if (now != INVALID_FILE_ATTRIBUTES && (now & kept) != (attributes & kept)) {
                const DWORD wanted = (now & ~kept & ~FILE_ATTRIBUTE_NORMAL) | (attributes & kept);
                SetFileAttributesW(target.c_str(), wanted ? wanted : FILE_ATTRIBUTE_NORMAL);
            }
        }
    } else {
        const HANDLE prepared = CreateFileW(tempName.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (prepared == INVALID_HANDLE_VALUE) return fail(lastError());
        auto written = writeInPlace(prepared, target);
        CloseHandle(prepared);
        DeleteFileW(tempName.c_str());
        if (!written) return written;
    }
    removeStaleTemporaries(tempBeside ? folder : systemTempFolder());
    return Unit{};
}

}  // namespace

Result<Unit> writeAll(int fd, std::string_view bytes) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) return osError(EBADF);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 1u << 30);
        DWORD n = 0;
        if (!WriteFile(handle, bytes.data() + done, static_cast<DWORD>(chunk), &n, nullptr)) return lastError();
        done += n;
    }
    return Unit{};
}

Result<Unit> rewriteFile(const std::string& path, bool copyOriginal, const FillFn& fill) {
    return rewrite(path, copyOriginal, &fill, nullptr);
}

Result<Unit> rewriteFileByName(const std::string& path, bool copyOriginal, const FillByNameFn& fill) {
    return rewrite(path, copyOriginal, nullptr, &fill);
}

}  // namespace tunova::commands

// The commands' operating-system services on Windows: so far the hand-over to
// Explorer and to the default browser. The file, folder and program services of
// platform.h are still to be written for a Windows build (the POSIX versions in
// platform_posix.cpp show what each must do).

#include "platform.h"

#include <windows.h>

namespace tunova::commands::platform {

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

// The code of a Windows error's kind, as osErrorCode gives it for errno values.
std::string windowsErrorCode(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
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
        return codes::kInUse;
    default:
        return {};
    }
}

Error lastWindowsError() {
    const DWORD code = GetLastError();
    char* message = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<char*>(&message), 0, nullptr);
    std::string text = message ? message : "Unknown error";
    LocalFree(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return Error{text + " (os error " + std::to_string(code) + ")", windowsErrorCode(code)};
}

}  // namespace

Result<Unit> revealInFileManager(const std::string& filePath) {
    std::wstring commandLine = L"explorer /select, " + quoteArgument(widen(filePath));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return lastWindowsError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return Unit{};
}

Result<Unit> openWithDefaultHandler(const std::string& url) {
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32) return lastWindowsError();
    return Unit{};
}

}  // namespace tunova::commands::platform

#pragma once
// What the Windows implementation files of the commands share (platform,
// safe rewrite, positioned reads): paths between the commands' form and the
// system's, and the system's errors in the commands' form. Only Windows
// builds include it.
//
// A path in the commands is UTF-8, as the page sees it. Windows names are
// UTF-16 and may hold unpaired surrogates, which no UTF-8 can carry; such a
// unit is written as the three bytes UTF-8 would give it (ED A0..BF xx, the
// "WTF-8" form). Those bytes are not valid UTF-8, so pathToText escapes them
// exactly as it escapes a Linux name that is not UTF-8, and pathFromText
// gives them back: the file stays reachable.

#include <windows.h>

#include <string>
#include <string_view>

#include "result.h"

namespace tunova::commands::platform::windows {

// UTF-16 to the commands' form and back (unpaired surrogates kept).
std::string narrow(std::wstring_view text);
std::wstring widen(std::string_view text);

// The path the system is handed: back-slashes, made absolute against the
// current folder with "." and ".." resolved, and in the "\\?\" form that
// lifts the 260-character limit ("\\?\UNC\server\share\..." for a network
// path) and takes every name literally: "CON" or "nul.txt" in a folder is a
// file of that name, never a device. A path already in the "\\?\" form is
// taken as it stands.
std::wstring systemPath(const std::string& path);
// A path the system gave back, in the form the commands return: the "\\?\"
// prefix removed (so "C:\Music\a.mp3" or "\\server\share\a.mp3").
std::string fromSystemPath(std::wstring_view path);

// The error of the last failed call (GetLastError), with the system's text
// and the code of its kind; and the same for a given error number.
Error lastError();
Error errorOf(DWORD code);

// Nanoseconds since the Unix epoch of a file time.
std::int64_t fileTimeNs(const FILETIME& time);

}  // namespace tunova::commands::platform::windows

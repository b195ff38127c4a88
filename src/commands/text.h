#pragma once
// Small text and path helpers shared by the commands: UTF-8 checks, full
// Unicode lower-casing, Base64, and the path rules the bridge relies on.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tunova::commands {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes) noexcept;

// File names on Linux are bytes; display names get UTF-8 with every invalid
// sequence replaced by U+FFFD.
std::string toUtf8Lossy(std::string_view bytes);

// Length of the well-formed UTF-8 sequence that starts `s`, or 0 when none
// does; and for an ill-formed one, how many bytes one U+FFFD stands for (the
// longest prefix that could still have become a valid sequence).
std::size_t utf8SequenceLength(std::string_view s) noexcept;
std::size_t invalidUtf8PrefixLength(std::string_view s) noexcept;

// Full Unicode lower-casing (language-neutral), so that for example the
// Kelvin sign becomes "k" and a folder "PAC\u212aAGES" matches "packages".
std::string unicodeLower(std::string_view utf8);
// Whether unicodeLower(utf8) only lower-cases ASCII letters: `utf8` is valid
// UTF-8 and no character beyond ASCII in it changes when lower-cased.
bool lowersAsAscii(std::string_view utf8) noexcept;

// Standard Base64 with "=" padding and no line breaks.
std::string base64Encode(const void* data, std::size_t size);
// Strict standard Base64: the "+/" alphabet, padding required, nothing else
// (no white space, no "data:" prefix). Returns nothing when it does not decode.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

// The separator the system puts between a folder and a name ('/' and '\\'
// both separate on Windows; '\\' is the one it writes).
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Path rules in the form the bridge documents: trailing separators and "."
// components do not count, a path whose last component is ".." or that is only
// a root has no file name.
std::optional<std::string> pathFileName(std::string_view path);
// The file name without its last "." and extension; a name whose only dot is
// its first character is its own stem.
std::optional<std::string> pathFileStem(std::string_view path);
// The extension after the last "." of the file name, if there is one.
std::optional<std::string> pathExtension(std::string_view path);
// The path without its last component ("" for a bare name); nothing for a root.
std::optional<std::string> pathParent(std::string_view path);
// Joins like the system does: no separator is added after a trailing "/", and
// an empty base gives the name alone.
std::string pathJoin(std::string_view base, std::string_view name);
// Whether `path` starts at a root of its own: "/" here; on Windows a drive
// with its separator ("C:\\"), a share ("\\\\server\\share") or their long
// forms ("\\\\?\\C:\\"), not "C:name" nor "\\name", which hang on the
// current drive or folder.
bool pathIsAbsolute(std::string_view path);
// The form in which the system compares paths: on Windows, where names are
// compared without regard to case, lower-cased with '\\' for '/'; elsewhere
// the path itself.
std::string pathComparable(std::string_view path);

}  // namespace tunova::commands

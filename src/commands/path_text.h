#pragma once
// Paths as text for the page, and back. File names on Linux are bytes and need
// not be UTF-8, while everything that crosses to the page is text: a path
// that is valid UTF-8 is its own text, exactly as the system writes it. In a
// path that is not, every byte of an invalid sequence (always 0x80 to 0xFF)
// stands as the character U+EF00 plus that byte, from a private-use block that
// real file names do not use (MirBSD's OPTU-8 round trip uses the same
// block). The page treats the text like any other path, and every command and
// the media address turn it back into the exact bytes, so such files can be
// opened, tagged and played.

#include <optional>
#include <string>
#include <string_view>

namespace tunova::commands {

// The text form of the system path `bytes`.
std::string pathToText(std::string_view bytes);

// The system path behind a text path: the inverse of pathToText. Text that
// pathToText cannot have made (a valid name that happens to hold characters of
// that block) is the path itself.
std::string pathFromText(std::string_view text);

// The system path a command works on, for a path the page sent. Nothing when
// the text holds a NUL, which no path can hold (the system would cut the path
// short there). When the text names an existing file as it stands, that file
// wins over the escaped reading.
std::optional<std::string> nativePathFromText(std::string_view text);

}  // namespace tunova::commands

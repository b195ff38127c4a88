#pragma once
// Text files saved by other programs, in whatever encoding they chose.

#include <string>
#include <string_view>

namespace tunova::commands {

// The text of `bytes` as UTF-8:
// - valid UTF-8 as it is (a leading byte-order mark included);
// - UTF-16 by its byte-order mark (which is dropped);
// - anything else in the legacy code page ICU's detector finds likeliest:
//   windows-1255 for Hebrew (also when it says ISO-8859-8), windows-1252 for
//   Western European text (also when it says ISO-8859-1), or the other
//   single- or multi-byte code pages it knows; windows-1252 when it finds
//   none, as the tag readers take legacy text.
// Bytes a code page has no character for become U+FFFD.
std::string decodeText(std::string_view bytes);

}  // namespace tunova::commands

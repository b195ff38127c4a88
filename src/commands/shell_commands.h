#pragma once
// Hands things over to the desktop: showing a file in the file manager and
// opening a web address in the browser. Neither goes through a command
// interpreter, so no character of a path or address can start anything else.

#include <cstddef>
#include <optional>
#include <string>

#include "result.h"

namespace tunova::commands {

// Shows the file selected in the desktop's file manager; falls back to opening
// its folder. Succeeds once a program has been started.
Result<Unit> showItemInFolder(const std::string& filePath);

// The longest address handed over; a web page's link is far shorter.
inline constexpr std::size_t kMaxExternalUrlBytes = 2048;

// Only http: and https: addresses that name a site, no longer than
// kMaxExternalUrlBytes and without spaces or control characters, are handed to
// the default handler; anything else is refused.
Result<Unit> openExternalUrl(const std::string& url);

// The check `openExternalUrl` applies, exposed for tests: the error text for
// an address that is refused, or nothing when it may be opened.
std::optional<std::string> refusedUrlReason(const std::string& url);

// file:// address of an absolute path, every byte outside the unreserved set
// and "/" percent-encoded.
std::string fileUri(const std::string& absolutePath);

}  // namespace tunova::commands

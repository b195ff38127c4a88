#include "shell_commands.h"

#include <cctype>

#include "platform.h"

namespace tunova::commands {

namespace {

bool isUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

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
        if (c < 0x20 || c == 0x7F) return std::string("Refused to open the address: it contains control characters");
    return std::nullopt;
}

Result<Unit> showItemInFolder(const std::string& filePath) { return platform::revealInFileManager(filePath); }

Result<Unit> openExternalUrl(const std::string& url) {
    if (auto reason = refusedUrlReason(url)) return Error{*reason};
    return platform::openWithDefaultHandler(url);
}

}  // namespace tunova::commands

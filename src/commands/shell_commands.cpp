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
    // The page's links are web pages (a station's site, a project's home):
    // nothing else is handed to the desktop, so no mail is composed, no
    // program started, and no file's content carried out in an address a
    // script made up.
    if (url.size() > kMaxExternalUrlBytes) return std::string("Refused to open the address: it is too long");
    const auto colon = url.find(':');
    std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https")
        return "Refused to open \"" + url + "\": only http and https addresses can be opened";
    // "http://" and a host name: "https:evil" or "https:///x" name no site.
    if (url.compare(colon + 1, 2, "//") != 0 || url.size() <= colon + 3 || url[colon + 3] == '/')
        return "Refused to open \"" + url + "\": the address names no site";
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

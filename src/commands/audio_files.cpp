/*
 * Decides by name whether a file is audio, comparing the lower-cased text after the last dot with
 * a fixed list. The check on whole paths adds a status lookup, so a folder named like a track is
 * turned down.
 */
#include "audio_files.h"

#include <algorithm>
#include <iterator>

#include "platform.h"
#include "text.h"

namespace tunova::commands {

bool isAudioExtension(std::string_view extension) {
    return std::find(std::begin(kAudioExtensions), std::end(kAudioExtensions), extension) != std::end(kAudioExtensions);
}

bool isOggExtension(std::string_view extension) {
    return std::find(std::begin(kOggExtensions), std::end(kOggExtensions), extension) != std::end(kOggExtensions);
}

bool isAudioFileName(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    return isAudioExtension(unicodeLower(std::string_view(fileName).substr(dot + 1)));
}

std::vector<bool> audioFilesExist(const std::vector<std::string>& paths) {
    std::vector<bool> out;
    out.reserve(paths.size());
    for (const std::string& path : paths) {
#ifdef _WIN32
        // Windows takes either slash as a separator; elsewhere a backslash is an ordinary
        // character in a name.
        const auto cut = path.find_last_of("/\\");
#else
        const auto cut = path.rfind('/');
#endif
        const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
        const auto status = platform::fileStatus(path);
        // The name tested is the one in the given path, so a link is judged by its own extension,
        // not its target's.
        out.push_back(status && status.value().kind == platform::FileKind::Regular && isAudioFileName(name));
    }
    return out;
}

}  // namespace tunova::commands

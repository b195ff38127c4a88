#include "audio_files.h"

#include <algorithm>
#include <iterator>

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

}  // namespace tunova::commands

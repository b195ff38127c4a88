#include "media_files.h"

#include "commands/audio_files.h"

#include <QFileInfo>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace tunova::shell {

namespace {

using commands::kAudioExtensions;
using commands::kOggExtensions;

// Companions of a track that later features read by address: the LRC lyrics
// file beside it, and a folder's cover picture shown when the tracks carry
// none (covers are served by address so that a large library's pictures do
// not sit in the page as data URLs).
constexpr std::string_view kLyricsExtensions[] = {"lrc"};
constexpr std::string_view kCoverExtensions[] = {"jpg", "jpeg", "png", "webp", "gif"};

bool hasExtensionIn(const QString& fileName, const auto& list) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix.isEmpty()) return false;
    const QByteArray ascii = suffix.toLatin1();
    const std::string_view view(ascii.constData(), static_cast<std::size_t>(ascii.size()));
    return std::find(std::begin(list), std::end(list), view) != std::end(list);
}

}  // namespace

bool isServableMediaName(const QString& fileName) {
    if (fileName.contains(QChar(0))) return false;
    return hasExtensionIn(fileName, kAudioExtensions) || hasExtensionIn(fileName, kLyricsExtensions) ||
           hasExtensionIn(fileName, kCoverExtensions);
}

bool isAudioMediaName(const QString& fileName) {
    if (fileName.contains(QChar(0))) return false;
    return hasExtensionIn(fileName, kAudioExtensions);
}

bool isPictureMediaName(const QString& fileName) {
    if (fileName.contains(QChar(0))) return false;
    return hasExtensionIn(fileName, kCoverExtensions);
}

bool isDecodableMediaName(const QString& fileName) {
    if (fileName.contains(QChar(0))) return false;
    return hasExtensionIn(fileName, kOggExtensions);
}

}  // namespace tunova::shell

/*
 * Reads whole text files under a size cap and hands them back as UTF-8, and replaces a file's
 * content with new text. Ordinary files must already be UTF-8, while .m3u playlists and lyrics go
 * through decodeText, which accepts other encodings. A lyrics read that starts from an audio path
 * first derives the .lrc path and then joins the read by direct path.
 */
#include "text_files.h"

#include "atomic_file.h"
#include "platform.h"
#include "text.h"
#include "text_decoding.h"

namespace tunova::commands {

namespace {

Result<std::string> readUtf8File(const std::string& path, std::uint64_t maxBytes) {
    auto data = platform::readWholeFile(path, maxBytes);
    if (!data) return data;
    if (!isValidUtf8(data.value())) return Error{errors::kInvalidUtf8, codes::kInvalidText};
    return data;
}

}  // namespace

Result<std::string> readTextFile(const std::string& filePath) {
    const auto extension = pathExtension(filePath);
    // A path without an extension is held to strict UTF-8 too. Lower-casing lets "LIST.M3U" count
    // as a playlist, while "m3u8" does not match and stays strict.
    if (!extension || unicodeLower(*extension) != "m3u") return readUtf8File(filePath, kMaxTextFileBytes);
    auto data = platform::readWholeFile(filePath, kMaxTextFileBytes);
    if (!data) return data;
    return decodeText(data.value());
}

Result<Unit> writeTextFile(const std::string& filePath, const std::string& content) {
    return rewriteFile(filePath, false, [&](const std::string&, int fd) { return writeAll(fd, content); });
}

std::optional<std::string> lrcPathFor(const std::string& audioPath) {
    const auto stem = pathFileStem(audioPath);
    if (!stem) return std::nullopt;
    const auto parent = pathParent(audioPath);
    return pathJoin(parent ? *parent : audioPath, *stem + ".lrc");
}

Result<std::string> readLrcFile(const std::string& audioPath) {
    const auto lrc = lrcPathFor(audioPath);
    if (!lrc) return Error{errors::kInvalidFilePath, codes::kInvalidPath};
    return readLrcFileAt(*lrc);
}

Result<std::string> readLrcFileAt(const std::string& lrcPath) {
    // Any failure to get the status is answered as kLrcFileNotFound; errors from the read below
    // are passed on as they are.
    if (!platform::fileStatus(lrcPath)) return Error{errors::kLrcFileNotFound, codes::kNotFound};
    // Lyrics files come from many programs and sites, often in the legacy
    // code page of their language (windows-1255 for Hebrew) or in UTF-16.
    auto data = platform::readWholeFile(lrcPath, kMaxLrcFileBytes);
    if (!data) return data;
    return decodeText(data.value());
}

}  // namespace tunova::commands

#pragma once
// The audio files the player takes, known by the extension of their names:
// the folder scan lists them, the command line opens them and the media
// addresses serve them. The page keeps the same list in
// ui/src/host/audioFiles.ts, and a page test reads this file to check that the
// two agree, so a format added here is added there too.

#include <string>
#include <string_view>
#include <vector>

namespace tunova::commands {

// Lower case, without the dot.
inline constexpr std::string_view kAudioExtensions[] = {"mp3", "wav", "ogg", "oga", "m4a", "aac", "flac"};
// The Ogg ones among them: they may hold Vorbis, which the web view may need
// decoded.
inline constexpr std::string_view kOggExtensions[] = {"ogg", "oga"};

// Whether `extension` (lower case, without the dot) is one of the lists'.
bool isAudioExtension(std::string_view extension);
bool isOggExtension(std::string_view extension);

// Whether a file name (UTF-8) ends in an audio extension, in any case. A name
// that is nothing but the extension (".mp3") is not an audio file's.
bool isAudioFileName(const std::string& fileName);

// For each path (the system's bytes), whether it names a regular file (after
// following links) with an audio name: a file the player can open. One
// status call per path; nothing is read.
std::vector<bool> audioFilesExist(const std::vector<std::string>& paths);

}  // namespace tunova::commands

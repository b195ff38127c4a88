#pragma once
// Recognises an audio file's container from its first bytes. TagLib 1.13 picks
// its reader by the file name's extension, so a FLAC file named ".mp3" would be
// read as MPEG (length 0); looking at the content first avoids that, and the
// extension is only the fall-back.

#include <cstdint>
#include <string>
#include <string_view>

namespace tunova::commands {

enum class AudioFormat {
    Unknown,
    Mpeg,  // MPEG audio frames, usually behind an ID3v2 tag
    Adts,  // raw AAC in ADTS frames
    Flac,
    OggVorbis,
    OggOpus,
    OggSpeex,
    OggFlac,
    Wav,
    Aiff,
    Mp4,
};

struct Sniffed {
    AudioFormat format = AudioFormat::Unknown;
    bool leadingId3 = false;        // an ID3v2 tag stands before the audio data
    std::uint64_t audioOffset = 0;  // where the data behind that tag begins
    bool byContent = false;         // the format was recognised from the bytes, not the name
};

class ReadOnlyFile;

// Looks at the content of the file at `path`; falls back to the extension
// when the content is not recognised.
Sniffed sniffAudioFormat(const std::string& path);
Sniffed sniffAudioFormat(const ReadOnlyFile& file);

// The decision on the first bytes of the audio data (after any ID3v2 tag).
AudioFormat formatFromMagic(std::string_view head);
AudioFormat formatFromExtension(std::string_view path);

// True when two consecutive valid MPEG audio frame headers stand within the
// first 64 KiB from `offset`: an MP3 whose first frame does not start the
// file (leading zeros or junk) still counts, a text file or a picture does
// not. Reads at most that window, whatever the file's size.
bool hasMpegFrames(const ReadOnlyFile& file, std::uint64_t offset);

}  // namespace tunova::commands

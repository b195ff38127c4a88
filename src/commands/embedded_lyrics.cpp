#include "embedded_lyrics.h"

#include <taglib/aifffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/wavfile.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "format.h"
#include "metadata.h"

namespace tunova::commands {

namespace {

using SyltFrame = TagLib::ID3v2::SynchronizedLyricsFrame;

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

// The text with line breaks inside it turned into spaces: an LRC line has one
// time, so a break within an entry cannot start a timed line of its own.
std::string oneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\r') continue;
        out += c == '\n' ? ' ' : c;
    }
    return out;
}

// The frame to show: the first SYLT frame of lyrics that has entries, else the
// first text transcription or frame of no stated kind with entries. Chords,
// events, trivia and addresses are not lyrics.
const SyltFrame* lyricsFrame(const TagLib::ID3v2::Tag& tag) {
    const auto& map = tag.frameListMap();
    const auto it = map.find("SYLT");
    if (it == map.end()) return nullptr;
    const SyltFrame* fallback = nullptr;
    for (const auto* frame : it->second) {
        const auto* sylt = dynamic_cast<const SyltFrame*>(frame);
        if (!sylt || sylt->synchedText().isEmpty()) continue;
        // TagLib keeps the frame's byte as it stands in an enumeration that
        // names only the defined values, so a damaged frame yields a value
        // outside them: it is taken as a number at once, never held as one.
        const int type = static_cast<int>(sylt->type());
        if (type == SyltFrame::Lyrics) return sylt;
        if (!fallback && (type == SyltFrame::Other || type == SyltFrame::TextTranscription)) fallback = sylt;
    }
    return fallback;
}

// Sample frames per MPEG audio frame, by layer and version.
int samplesPerMpegFrame(const TagLib::MPEG::Properties& properties) {
    switch (properties.layer()) {
    case 1:
        return 384;
    case 2:
        return 1152;
    default:
        return properties.version() == TagLib::MPEG::Header::Version1 ? 1152 : 576;
    }
}

// The frame's entries in milliseconds; nothing when its times cannot be
// turned into them (MPEG frames outside MPEG audio, or an unknown format).
std::optional<std::vector<TimedText>> entriesOf(const SyltFrame& frame, const TagLib::MPEG::Properties* mpeg) {
    const int format = static_cast<int>(frame.timestampFormat());  // as the frame's type, above
    if (format != SyltFrame::AbsoluteMilliseconds &&
        !(format == SyltFrame::AbsoluteMpegFrames && mpeg && mpeg->sampleRate() > 0))
        return std::nullopt;
    std::vector<TimedText> entries;
    for (const auto& entry : frame.synchedText()) {
        const std::uint64_t ms = format == SyltFrame::AbsoluteMilliseconds
                                     ? entry.time
                                     : mpegFramesToMs(entry.time, samplesPerMpegFrame(*mpeg), mpeg->sampleRate());
        entries.push_back(TimedText{ms, entry.text.to8Bit(true)});
    }
    return entries;
}

std::optional<std::string> lrcOf(const TagLib::ID3v2::Tag* tag, const TagLib::MPEG::Properties* mpeg) {
    if (!tag) return std::nullopt;
    const SyltFrame* frame = lyricsFrame(*tag);
    if (!frame) return std::nullopt;
    const auto entries = entriesOf(*frame, mpeg);
    if (!entries) return std::nullopt;
    std::string lrc = lrcFromTimedText(*entries);
    if (lrc.empty()) return std::nullopt;
    return lrc;
}

// The synchronised lyrics of the file's ID3v2 tag as LRC text. The tag is
// found as the metadata reader finds it: at the start of the file (FLAC
// excepted, which may carry one besides its own), or in a WAV or AIFF chunk.
std::optional<std::string> syncedLyrics(const std::string& path) {
    const Sniffed sniffed = sniffAudioFormat(path);
    if (sniffed.format == AudioFormat::Flac) {
        TagLib::FLAC::File file(path.c_str(), false);
        return file.isValid() && file.hasID3v2Tag() ? lrcOf(file.ID3v2Tag(), nullptr) : std::nullopt;
    }
    if (sniffed.leadingId3) {
        // The properties give an MPEG frame's duration. They are read only
        // where MPEG frames follow the tag: over other content the reader
        // would search the whole file for a frame.
        const bool mpeg = sniffed.format == AudioFormat::Mpeg;
        TagLib::MPEG::File file(path.c_str(), mpeg, TagLib::AudioProperties::Fast);
        if (!file.isValid() || !file.hasID3v2Tag()) return std::nullopt;
        return lrcOf(file.ID3v2Tag(), mpeg ? file.audioProperties() : nullptr);
    }
    if (sniffed.format == AudioFormat::Wav) {
        TagLib::RIFF::WAV::File file(path.c_str(), false);
        return file.isValid() && file.hasID3v2Tag() ? lrcOf(file.ID3v2Tag(), nullptr) : std::nullopt;
    }
    if (sniffed.format == AudioFormat::Aiff) {
        TagLib::RIFF::AIFF::File file(path.c_str(), false);
        return file.isValid() && file.hasID3v2Tag() ? lrcOf(file.tag(), nullptr) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::string lrcTimeTag(std::uint64_t ms) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "[%02llu:%02llu.%03llu]", static_cast<unsigned long long>(ms / 60000),
                  static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms % 1000));
    return buffer;
}

std::uint64_t mpegFramesToMs(std::uint64_t frames, int samplesPerFrame, int sampleRate) {
    if (sampleRate <= 0 || samplesPerFrame <= 0) return 0;
    return frames * static_cast<std::uint64_t>(samplesPerFrame) * 1000 / static_cast<std::uint64_t>(sampleRate);
}

std::string lrcFromTimedText(const std::vector<TimedText>& entries) {
    const bool marksLines = std::any_of(entries.begin(), entries.end(), [](const TimedText& e) {
        return std::any_of(e.text.begin(), e.text.end(), isLineBreak);
    });
    struct Line {
        std::uint64_t ms;
        std::string text;
    };
    std::vector<Line> lines;
    bool breakPending = true;  // the first entry always starts a line
    for (const auto& entry : entries) {
        const auto& text = entry.text;
        const auto start = std::find_if_not(text.begin(), text.end(), isLineBreak);
        const bool leadingBreak = start != text.begin();
        auto end = text.end();
        while (end != start && isLineBreak(*(end - 1))) --end;
        const bool trailingBreak = end != text.end();
        const std::string words = oneLine(std::string(start, end));
        if (!marksLines || breakPending || leadingBreak)
            lines.push_back(Line{entry.ms, words});
        else
            lines.back().text += words;
        breakPending = trailingBreak;
    }
    std::string lrc;
    for (const auto& line : lines) lrc += lrcTimeTag(line.ms) + line.text + "\n";
    return lrc;
}

Result<std::optional<std::string>> readEmbeddedLyrics(const std::string& filePath) {
    // The tag reader's checks come first: a missing file, a folder or a file
    // the user may not read fail here as they fail there.
    auto tags = readFileTags(filePath);
    if (!tags) return tags.failure();
    try {
        if (auto synced = syncedLyrics(filePath)) return std::optional<std::string>(std::move(*synced));
    } catch (...) {
        // A tag the reader cannot cope with holds no synchronised lyrics.
    }
    auto& text = tags.value().lyrics;
    if (!text || isBlank(*text)) return std::optional<std::string>();
    return std::optional<std::string>(std::move(*text));
}

}  // namespace tunova::commands

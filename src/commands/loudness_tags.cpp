/*
 * Gathers a file's tag entries as plain name and value pairs, then picks the loudness figures out
 * of them. collect() sniffs the container, opens it with the matching TagLib class and lets one of
 * the collect helpers flatten that tag type, so the choosing in loudnessFromItems knows nothing of
 * formats. The order of the pairs matters, since the first usable value for a name wins. collect()
 * also reports whether the file is Opus, which decides which family of items takes precedence.
 */
#include "loudness_tags.h"

#include <taglib/aifffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <charconv>
#include <cmath>

#include "format.h"

namespace tunova::commands {

namespace {

using Items = std::vector<std::pair<std::string, std::string>>;

std::string utf8(const TagLib::String& s) { return s.to8Bit(true); }

// Changes only the ASCII letters, whatever the locale, so the bytes of other UTF-8 characters in a
// name stay intact.
std::string asciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The number at the start of a value such as "-6.48 dB" or "0.988553",
// after any blanks; none when there is no finite number there.
std::optional<double> leadingNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // std::from_chars does not accept a leading plus sign, which gains such as "+2.10 dB" carry.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text after the number, such as " dB", is ignored. The finite check is needed because
    // from_chars also reads "inf" and "nan" as numbers.
    if (error != std::errc() || end == text.data() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// An R128 gain: a whole number of 1/256 dB towards -23 LUFS, as dB towards
// the ReplayGain reference (-18 LUFS, 5 dB louder).
std::optional<double> r128Gain(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    // For example, "-1536" is -6 dB towards -23 LUFS and becomes -1 dB towards -18 LUFS.
    return value / 256.0 + 5.0;
}

void collectId3(const TagLib::ID3v2::Tag* tag, Items& items) {
    if (!tag) return;
    const auto& map = tag->frameListMap();
    // Looked up with find, because the const map's operator[] must not be used for a key that may
    // be missing.
    const auto it = map.find("TXXX");
    if (it == map.end()) return;
    for (const TagLib::ID3v2::Frame* frame : it->second) {
        // A TXXX frame that TagLib holds as some other frame class yields null here and is
        // skipped.
        const auto* text = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        if (!text) continue;
        const TagLib::StringList fields = text->fieldList();
        // The first field is the description, the value follows.
        if (fields.size() < 2) continue;
        items.emplace_back(utf8(text->description()), utf8(fields[1]));
    }
}

void collectXiph(const TagLib::Ogg::XiphComment* comment, Items& items) {
    if (!comment) return;
    // Only the first value of a repeated field is kept, and a field without values adds nothing.
    for (const auto& [key, values] : comment->fieldListMap())
        if (!values.isEmpty()) items.emplace_back(utf8(key), utf8(values.front()));
}

void collectMp4(const TagLib::MP4::Tag* tag, Items& items) {
    if (!tag) return;
    static constexpr std::string_view kFreeform = "----:com.apple.iTunes:";
    for (const auto& [key, item] : tag->itemMap()) {
        const std::string name = utf8(key);
        // Other atoms, such as the title, are passed over. The prefix is cut off below, so
        // "----:com.apple.iTunes:replaygain_track_gain" is listed as "replaygain_track_gain", just
        // as the other tag types would name it.
        if (name.compare(0, kFreeform.size(), kFreeform) != 0) continue;
        const TagLib::StringList values = item.toStringList();
        if (!values.isEmpty()) items.emplace_back(name.substr(kFreeform.size()), utf8(values.front()));
    }
}

template <class OggFile>
void collectOgg(const std::string& path, Items& items) {
    // The false tells TagLib not to read the audio properties, which are not needed here.
    OggFile file(path.c_str(), false);
    if (file.isValid()) collectXiph(file.tag(), items);
}

// The items of the file's tag, chosen as the tag reader chooses its tag.
Items collect(const std::string& path, bool& opus) {
    Items items;
    const Sniffed sniffed = sniffAudioFormat(path);
    // Any file but FLAC that begins with an ID3v2 tag is read from that tag alone. An Opus file
    // with such a tag in front therefore takes the Mpeg case, and `opus` stays false for it.
    const AudioFormat format =
        sniffed.leadingId3 && sniffed.format != AudioFormat::Flac ? AudioFormat::Mpeg : sniffed.format;
    switch (format) {
    case AudioFormat::Wav: {
        TagLib::RIFF::WAV::File file(path.c_str(), false);
        if (file.isValid() && file.hasID3v2Tag()) collectId3(file.ID3v2Tag(), items);
        break;
    }
    case AudioFormat::Aiff: {
        TagLib::RIFF::AIFF::File file(path.c_str(), false);
        if (file.isValid() && file.hasID3v2Tag()) collectId3(file.tag(), items);
        break;
    }
    case AudioFormat::Flac: {
        TagLib::FLAC::File file(path.c_str(), false);
        if (!file.isValid()) break;
        // The Vorbis comment goes in before the ID3v2 tag, so its values win and the ID3v2 items
        // serve only for names it lacks or states unreadably.
        if (file.hasXiphComment()) collectXiph(file.xiphComment(), items);
        if (file.hasID3v2Tag()) collectId3(file.ID3v2Tag(), items);
        break;
    }
    case AudioFormat::OggVorbis:
        collectOgg<TagLib::Ogg::Vorbis::File>(path, items);
        break;
    case AudioFormat::OggOpus:
        opus = true;
        collectOgg<TagLib::Ogg::Opus::File>(path, items);
        break;
    case AudioFormat::OggFlac:
        collectOgg<TagLib::Ogg::FLAC::File>(path, items);
        break;
    case AudioFormat::Mp4: {
        TagLib::MP4::File file(path.c_str(), false);
        if (file.isValid()) collectMp4(file.tag(), items);
        break;
    }
    case AudioFormat::Mpeg: {
        // Only a tag at the start is looked for (see the tag reader).
        if (!sniffed.leadingId3) break;
        TagLib::MPEG::File file(path.c_str(), false);
        if (file.isValid() && file.hasID3v2Tag()) collectId3(file.ID3v2Tag(), items);
        break;
    }
    // No items are collected for these. One that starts with an ID3v2 tag does not get here,
    // having been turned into Mpeg above.
    case AudioFormat::OggSpeex:
    case AudioFormat::Adts:
    case AudioFormat::Unknown:
        break;
    }
    return items;
}

}  // namespace

LoudnessTags loudnessFromItems(const Items& items, bool opus) {
    LoudnessTags replayGain;
    LoudnessTags r128;
    // A value that does not parse leaves its field empty, so a later item of the same name can
    // still fill it. Once a field is set, later duplicates are ignored.
    for (const auto& [rawName, value] : items) {
        const std::string name = asciiUpper(rawName);
        if (name == "REPLAYGAIN_TRACK_GAIN" && !replayGain.trackGain)
            replayGain.trackGain = leadingNumber(value);
        else if (name == "REPLAYGAIN_TRACK_PEAK" && !replayGain.trackPeak)
            replayGain.trackPeak = leadingNumber(value);
        else if (name == "REPLAYGAIN_ALBUM_GAIN" && !replayGain.albumGain)
            replayGain.albumGain = leadingNumber(value);
        else if (name == "REPLAYGAIN_ALBUM_PEAK" && !replayGain.albumPeak)
            replayGain.albumPeak = leadingNumber(value);
        else if (name == "R128_TRACK_GAIN" && !r128.trackGain)
            r128.trackGain = r128Gain(value);
        else if (name == "R128_ALBUM_GAIN" && !r128.albumGain)
            r128.albumGain = r128Gain(value);
    }
    // A peak of 0 or below says nothing.
    for (LoudnessTags* t : {&replayGain, &r128}) {
        if (t->trackPeak && !(*t->trackPeak > 0)) t->trackPeak.reset();
        if (t->albumPeak && !(*t->albumPeak > 0)) t->albumPeak.reset();
    }
    // With REPLAYGAIN_TRACK_GAIN "-6.48 dB" and R128_TRACK_GAIN "-1536", the track gain is -6.48
    // normally and -1 when `opus` is set. Each field is filled on its own, so track and album gain
    // may come from different families.
    LoudnessTags& first = opus ? r128 : replayGain;
    const LoudnessTags& second = opus ? replayGain : r128;
    if (!first.trackGain) first.trackGain = second.trackGain;
    if (!first.albumGain) first.albumGain = second.albumGain;
    // Only the REPLAYGAIN items carry peaks. These two lines thus matter when `opus` is set, where
    // they bring the peaks over to the R128 gains.
    if (!first.trackPeak) first.trackPeak = second.trackPeak;
    if (!first.albumPeak) first.albumPeak = second.albumPeak;
    return first;
}

LoudnessTags readLoudnessTags(const std::string& path) {
    try {
        bool opus = false;
        // Must run before loudnessFromItems, since it sets `opus` as well as returning the items.
        const Items items = collect(path, opus);
        return loudnessFromItems(items, opus);
    } catch (...) {
        // A tag the reader cannot cope with counts as no tag.
        return {};
    }
}

}  // namespace tunova::commands

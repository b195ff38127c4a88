#include "metadata.h"

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <cerrno>
#include <charconv>

#include "format.h"
#include "platform.h"
#include "text.h"

namespace tunova::commands {

namespace {

std::string utf8(const TagLib::String& s) { return s.to8Bit(true); }

// The values of `key` that hold any text, in order.
std::vector<std::string> allValues(const TagLib::PropertyMap& map, const char* key) {
    std::vector<std::string> values;
    const auto it = map.find(key);
    if (it == map.end()) return values;
    for (const auto& value : it->second)
        if (!value.isEmpty()) values.push_back(utf8(value));
    return values;
}

std::optional<std::string> firstValue(const TagLib::PropertyMap& map, const char* key) {
    auto values = allValues(map, key);
    if (values.empty()) return std::nullopt;
    return std::move(values.front());
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A positive whole number written alone ("07"); nothing for any other text.
std::optional<int> wholeNumber(std::string_view text) {
    text = trimmed(text);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

// "3/12" (ID3v2, MP4 through the property map, some Vorbis comments) or "3"
// with the total under a key of its own (the Vorbis custom, spelled two ways).
void numberAndTotal(const TagLib::PropertyMap& map, const char* key, const char* totalKey, const char* otherTotalKey,
                    std::optional<int>& number, std::optional<int>& total) {
    if (const auto text = firstValue(map, key)) {
        const std::string_view whole(*text);
        const auto slash = whole.find('/');
        number = wholeNumber(whole.substr(0, slash));
        if (slash != std::string_view::npos) total = wholeNumber(whole.substr(slash + 1));
    }
    if (total) return;
    if (const auto text = firstValue(map, totalKey))
        total = wholeNumber(*text);
    else if (const auto other = firstValue(map, otherTotalKey))
        total = wholeNumber(*other);
}

TrackDetails detailsFrom(const TagLib::PropertyMap& map) {
    TrackDetails d;
    d.albumArtist = firstValue(map, "ALBUMARTIST");
    if (!d.albumArtist) d.albumArtist = firstValue(map, "ALBUM ARTIST");
    d.artists = allValues(map, "ARTIST");
    numberAndTotal(map, "TRACKNUMBER", "TRACKTOTAL", "TOTALTRACKS", d.trackNumber, d.trackTotal);
    numberAndTotal(map, "DISCNUMBER", "DISCTOTAL", "TOTALDISCS", d.discNumber, d.discTotal);
    if (const auto date = firstValue(map, "DATE"); date && !trimmed(*date).empty())
        d.year = std::string(trimmed(*date));
    d.genres = allValues(map, "GENRE");
    d.composer = firstValue(map, "COMPOSER");
    return d;
}

EmbeddedPicture makePicture(const std::string& mime, const TagLib::ByteVector& data) {
    return EmbeddedPicture{mime, std::string(data.data(), data.size())};
}

// The first frame with `id` in tag order, or null. (The const map's operator[]
// must not be used for keys that may be missing.)
const TagLib::ID3v2::Frame* firstFrame(const TagLib::ID3v2::Tag& tag, const char* id) {
    const auto& map = tag.frameListMap();
    const auto it = map.find(id);
    if (it == map.end() || it->second.isEmpty()) return nullptr;
    return it->second.front();
}

// The first frame with `id`, in tag order, if its content is text.
std::optional<std::string> firstText(const TagLib::ID3v2::Tag& tag, const char* id) {
    const auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(firstFrame(tag, id));
    if (!text) return std::nullopt;
    return utf8(text->toString());
}

FileTags fromId3v2(const TagLib::ID3v2::Tag* tag) {
    FileTags result;
    if (!tag) return result;
    result.title = firstText(*tag, "TIT2");
    result.artist = firstText(*tag, "TPE1");
    result.album = firstText(*tag, "TALB");
    if (const auto* f = dynamic_cast<const TagLib::ID3v2::UnsynchronizedLyricsFrame*>(firstFrame(*tag, "USLT")))
        result.lyrics = utf8(f->text());
    if (const auto* f = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(firstFrame(*tag, "APIC")))
        result.picture = makePicture(utf8(f->mimeType()), f->picture());
    result.details = detailsFrom(tag->properties());
    return result;
}

std::optional<std::string> firstField(const TagLib::Ogg::XiphComment& comment, const char* key) {
    const auto& fields = comment.fieldListMap();
    const auto it = fields.find(key);
    if (it == fields.end() || it->second.isEmpty()) return std::nullopt;
    return utf8(it->second.front());
}

FileTags fromXiph(TagLib::Ogg::XiphComment* comment, const TagLib::List<TagLib::FLAC::Picture*>& blocks) {
    FileTags result;
    if (comment) {
        result.title = firstField(*comment, "TITLE");
        result.artist = firstField(*comment, "ARTIST");
        result.album = firstField(*comment, "ALBUM");
        result.lyrics = firstField(*comment, "LYRICS");
        if (!result.lyrics) result.lyrics = firstField(*comment, "UNSYNCEDLYRICS");
        result.details = detailsFrom(comment->properties());
    }
    // FLAC keeps pictures in metadata blocks; Ogg files in the comment.
    const TagLib::FLAC::Picture* first = nullptr;
    if (!blocks.isEmpty()) first = blocks.front();
    TagLib::List<TagLib::FLAC::Picture*> commentPictures;
    if (!first && comment) {
        commentPictures = comment->pictureList();
        if (!commentPictures.isEmpty()) first = commentPictures.front();
    }
    if (first) result.picture = makePicture(utf8(first->mimeType()), first->data());
    return result;
}

std::string coverMime(const TagLib::MP4::CoverArt& cover) {
    switch (cover.format()) {
    case TagLib::MP4::CoverArt::JPEG:
        return "image/jpeg";
    case TagLib::MP4::CoverArt::PNG:
        return "image/png";
    case TagLib::MP4::CoverArt::BMP:
        return "image/bmp";
    case TagLib::MP4::CoverArt::GIF:
        return "image/gif";
    default:
        break;
    }
    // Untyped covers: recognise the two common image formats by their bytes.
    const auto& d = cover.data();
    if (d.startsWith(TagLib::ByteVector("\xFF\xD8\xFF", 3))) return "image/jpeg";
    if (d.startsWith(TagLib::ByteVector("\x89PNG", 4))) return "image/png";
    return "application/octet-stream";
}

std::optional<std::string> mp4Text(const TagLib::MP4::Tag& tag, const char* key) {
    if (!tag.contains(key)) return std::nullopt;
    const auto list = tag.item(key).toStringList();
    if (list.isEmpty()) return std::nullopt;
    return utf8(list.front());
}

FileTags fromMp4(const std::string& path) {
    FileTags result;
    TagLib::MP4::File file(path.c_str(), false);
    if (!file.isValid() || !file.tag()) return result;
    const auto& tag = *file.tag();
    result.title = mp4Text(tag, "\251nam");
    result.artist = mp4Text(tag, "\251ART");
    result.album = mp4Text(tag, "\251alb");
    result.lyrics = mp4Text(tag, "\251lyr");
    if (tag.contains("covr")) {
        const auto covers = tag.item("covr").toCoverArtList();
        if (!covers.isEmpty()) result.picture = makePicture(coverMime(covers.front()), covers.front().data());
    }
    result.details = detailsFrom(tag.properties());
    return result;
}

// Items the file's own tag lacks are taken from an ID3v2 tag in front of it.
void fillFrom(FileTags& result, const FileTags& fallback) {
    if (!result.title) result.title = fallback.title;
    if (!result.artist) result.artist = fallback.artist;
    if (!result.album) result.album = fallback.album;
    if (!result.picture) result.picture = fallback.picture;
    if (!result.lyrics) result.lyrics = fallback.lyrics;
    TrackDetails& d = result.details;
    const TrackDetails& f = fallback.details;
    if (!d.albumArtist) d.albumArtist = f.albumArtist;
    if (d.artists.empty()) d.artists = f.artists;
    if (!d.trackNumber && !d.trackTotal) d.trackNumber = f.trackNumber, d.trackTotal = f.trackTotal;
    if (!d.discNumber && !d.discTotal) d.discNumber = f.discNumber, d.discTotal = f.discTotal;
    if (!d.year) d.year = f.year;
    if (d.genres.empty()) d.genres = f.genres;
    if (!d.composer) d.composer = f.composer;
}

template <class OggFile>
FileTags fromOgg(const std::string& path) {
    OggFile file(path.c_str(), false);
    if (!file.isValid()) return {};
    return fromXiph(file.tag(), {});
}

FileTags readAny(const std::string& path) {
    const Sniffed sniffed = sniffAudioFormat(path);
    // A file that begins with an ID3v2 tag is read from that tag, whatever
    // follows it; only FLAC is read natively then (its ID3v2 tag fills gaps).
    const AudioFormat format =
        sniffed.leadingId3 && sniffed.format != AudioFormat::Flac ? AudioFormat::Mpeg : sniffed.format;
    // MPEG audio, raw AAC and unknown content keep their tag at the start of
    // the file. Without one there is nothing to read, and TagLib's MPEG reader
    // would search the whole file for a tag (over a minute for a large file
    // that is not audio at all).
    if ((format == AudioFormat::Mpeg || format == AudioFormat::Adts || format == AudioFormat::Unknown) &&
        !sniffed.leadingId3)
        return {};
    switch (format) {
    case AudioFormat::Wav: {
        TagLib::RIFF::WAV::File file(path.c_str(), false);
        if (!file.isValid() || !file.hasID3v2Tag()) return {};
        return fromId3v2(file.ID3v2Tag());
    }
    case AudioFormat::Aiff: {
        TagLib::RIFF::AIFF::File file(path.c_str(), false);
        if (!file.isValid() || !file.hasID3v2Tag()) return {};
        return fromId3v2(file.tag());
    }
    case AudioFormat::Flac: {
        TagLib::FLAC::File file(path.c_str(), false);
        if (!file.isValid()) return {};
        FileTags result = fromXiph(file.hasXiphComment() ? file.xiphComment() : nullptr, file.pictureList());
        if (file.hasID3v2Tag()) fillFrom(result, fromId3v2(file.ID3v2Tag()));
        return result;
    }
    case AudioFormat::OggVorbis:
        return fromOgg<TagLib::Ogg::Vorbis::File>(path);
    case AudioFormat::OggOpus:
        return fromOgg<TagLib::Ogg::Opus::File>(path);
    case AudioFormat::OggSpeex:
        return fromOgg<TagLib::Ogg::Speex::File>(path);
    case AudioFormat::OggFlac:
        return fromOgg<TagLib::Ogg::FLAC::File>(path);
    case AudioFormat::Mp4:
        return fromMp4(path);
    case AudioFormat::Mpeg:
    case AudioFormat::Adts:
    case AudioFormat::Unknown:
        break;
    }
    // Everything else is read from an ID3v2 tag at the start of the file.
    TagLib::MPEG::File file(path.c_str(), false);
    if (!file.isValid() || !file.hasID3v2Tag()) return {};
    return fromId3v2(file.ID3v2Tag());
}

}  // namespace

Result<FileTags> readFileTags(const std::string& filePath) {
    const auto status = platform::fileStatus(filePath);
    // A file that is not there is "File not found"; one the user may not
    // reach (a folder closed to them) says so.
    if (!status)
        return status.errorCode() == codes::kNotFound ? Error{errors::kFileNotFound, codes::kNotFound}
                                                      : status.failure();
    // Folders, pipes and devices hold no tags; a pipe must not even be opened.
    if (status.value().kind == platform::FileKind::Directory) return osError(EISDIR);
    if (status.value().kind != platform::FileKind::Regular)
        return Error{errors::kNotARegularFile, codes::kNotARegularFile};
    // A file the user may not read is a failure, not a file without tags
    // (the tag reader would only find it empty).
    if (auto opened = platform::openRegularFile(filePath); !opened)
        return opened.failure();
    else
        platform::closeFile(opened.value());
    try {
        return readAny(filePath);
    } catch (...) {
        // A tag the reader cannot cope with counts as no tag.
        return FileTags{};
    }
}

Result<MetadataResult> readMetadata(const std::string& filePath) {
    auto tags = readFileTags(filePath);
    if (!tags) return tags.failure();
    FileTags& t = tags.value();
    MetadataResult result{std::move(t.title), std::move(t.artist), std::move(t.album), std::nullopt,
                          std::move(t.lyrics)};
    if (t.picture)
        result.coverUrl =
            "data:" + t.picture->mime + ";base64," + base64Encode(t.picture->data.data(), t.picture->data.size());
    return result;
}

}  // namespace tunova::commands

#include "tag_writer.h"

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "atomic_file.h"
#include "format.h"
#include "platform.h"
#include "read_only_file.h"
#include "text.h"

namespace tunova::commands {

namespace {

constexpr const char* kDefaultMime = "image/jpeg";
constexpr const char* kCoverDescription = "Front Cover";

const Error kOpenFailed{"Could not open the file to write its tags"};
const Error kSaveFailed{"Could not write the tags into the file"};

TagLib::String str(const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); }

// The picture to write, when one was given and it decodes. Undecodable data
// is dropped silently: the other items are still written.
struct Cover {
    std::string mime;
    TagLib::ByteVector data;
};
std::optional<Cover> coverFrom(const Mp3Tags& tags) {
    if (!tags.coverImageBase64) return std::nullopt;
    auto bytes = base64Decode(*tags.coverImageBase64);
    if (!bytes) return std::nullopt;
    return Cover{
        tags.coverImageMime.value_or(kDefaultMime),
        TagLib::ByteVector(reinterpret_cast<const char*>(bytes->data()), static_cast<unsigned>(bytes->size()))};
}

// ---- ID3v2 (MP3, WAV, AIFF)

// Removes the first frame with the new frame's id and appends the new one at
// the end; every other frame keeps its place.
// (The tag's frame list owns its frames; a copy of it would share that
// ownership, so we only look through the tag's own list.)
void replaceFirst(TagLib::ID3v2::Tag& tag, TagLib::ID3v2::Frame* frame) {
    TagLib::ID3v2::Frame* match = nullptr;
    for (auto* existing : tag.frameList()) {
        if (existing->frameID() == frame->frameID()) {
            match = existing;
            break;
        }
    }
    if (match) tag.removeFrame(match, true);
    tag.addFrame(frame);
}

void setText(TagLib::ID3v2::Tag& tag, const char* id, const std::optional<std::string>& value) {
    if (!value) return;
    auto frame = std::make_unique<TagLib::ID3v2::TextIdentificationFrame>(TagLib::ByteVector(id), TagLib::String::UTF8);
    frame->setText(str(*value));
    replaceFirst(tag, frame.release());
}

void applyId3(TagLib::ID3v2::Tag& tag, const Mp3Tags& tags) {
    setText(tag, "TIT2", tags.title);
    setText(tag, "TPE1", tags.artist);
    setText(tag, "TALB", tags.album);
    if (tags.unsyncedLyrics) {
        tag.removeFrames("USLT");
        auto frame = std::make_unique<TagLib::ID3v2::UnsynchronizedLyricsFrame>(TagLib::String::UTF8);
        frame->setLanguage("eng");
        frame->setDescription(TagLib::String());
        frame->setText(str(*tags.unsyncedLyrics));
        tag.addFrame(frame.release());
    }
    if (auto cover = coverFrom(tags)) {
        tag.removeFrames("APIC");
        auto frame = std::make_unique<TagLib::ID3v2::AttachedPictureFrame>();
        frame->setTextEncoding(TagLib::String::UTF8);
        frame->setMimeType(str(cover->mime));
        frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        frame->setDescription(kCoverDescription);
        frame->setPicture(cover->data);
        tag.addFrame(frame.release());
    }
}

// ---- Vorbis comments (FLAC, Ogg)

TagLib::FLAC::Picture* makeFlacPicture(const Cover& cover) {
    auto* picture = new TagLib::FLAC::Picture;
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType(str(cover.mime));
    picture->setDescription(kCoverDescription);
    picture->setData(cover.data);
    return picture;
}

void applyXiphText(TagLib::Ogg::XiphComment& comment, const Mp3Tags& tags) {
    const auto set = [&](const char* key, const std::optional<std::string>& value) {
        if (value) comment.addField(key, str(*value), true);
    };
    set("TITLE", tags.title);
    set("ARTIST", tags.artist);
    set("ALBUM", tags.album);
    if (tags.unsyncedLyrics) {
        comment.removeFields("UNSYNCEDLYRICS");
        comment.addField("LYRICS", str(*tags.unsyncedLyrics), true);
    }
}

// ---- MP4 atoms

TagLib::MP4::CoverArt::Format mp4Format(const std::string& mime) {
    if (mime == "image/png") return TagLib::MP4::CoverArt::PNG;
    if (mime == "image/bmp") return TagLib::MP4::CoverArt::BMP;
    if (mime == "image/gif") return TagLib::MP4::CoverArt::GIF;
    return TagLib::MP4::CoverArt::JPEG;
}

void applyMp4(TagLib::MP4::Tag& tag, const Mp3Tags& tags) {
    const auto set = [&](const char* key, const std::optional<std::string>& value) {
        if (value) tag.setItem(key, TagLib::StringList(str(*value)));
    };
    set("\251nam", tags.title);
    set("\251ART", tags.artist);
    set("\251alb", tags.album);
    set("\251lyr", tags.unsyncedLyrics);
    if (auto cover = coverFrom(tags)) {
        TagLib::MP4::CoverArtList list;
        list.append(TagLib::MP4::CoverArt(mp4Format(cover->mime), cover->data));
        tag.setItem("covr", list);
    }
}

template <class OggFile>
Result<Unit> writeOgg(const std::string& path, const Mp3Tags& tags) {
    const TagLibPath name = tagLibPath(path);
    OggFile file(name.c_str(), false);
    if (!file.isValid() || !file.tag()) return kOpenFailed;
    applyXiphText(*file.tag(), tags);
    if (auto cover = coverFrom(tags)) {
        file.tag()->removeAllPictures();
        file.tag()->addPicture(makeFlacPicture(*cover));
    }
    if (!file.save()) return kSaveFailed;
    return Unit{};
}

// Writes the tags into the file at `path` (the temporary copy).
Result<Unit> writeInto(const std::string& path, AudioFormat format, const Mp3Tags& tags) {
    const TagLibPath name = tagLibPath(path);
    switch (format) {
    case AudioFormat::Wav: {
        TagLib::RIFF::WAV::File file(name.c_str(), false);
        if (!file.isValid()) return kOpenFailed;
        applyId3(*file.ID3v2Tag(), tags);
        if (!file.save(TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4)) return kSaveFailed;
        return Unit{};
    }
    case AudioFormat::Aiff: {
        TagLib::RIFF::AIFF::File file(name.c_str(), false);
        if (!file.isValid()) return kOpenFailed;
        applyId3(*file.tag(), tags);
        if (!file.save(TagLib::ID3v2::v4)) return kSaveFailed;
        return Unit{};
    }
    case AudioFormat::Flac: {
        TagLib::FLAC::File file(name.c_str(), false);
        if (!file.isValid()) return kOpenFailed;
        applyXiphText(*file.xiphComment(true), tags);
        if (auto cover = coverFrom(tags)) {
            file.removePictures();
            file.xiphComment(true)->removeAllPictures();
            file.addPicture(makeFlacPicture(*cover));
        }
        if (!file.save()) return kSaveFailed;
        return Unit{};
    }
    case AudioFormat::OggVorbis:
        return writeOgg<TagLib::Ogg::Vorbis::File>(path, tags);
    case AudioFormat::OggOpus:
        return writeOgg<TagLib::Ogg::Opus::File>(path, tags);
    case AudioFormat::OggSpeex:
        return writeOgg<TagLib::Ogg::Speex::File>(path, tags);
    case AudioFormat::OggFlac:
        return writeOgg<TagLib::Ogg::FLAC::File>(path, tags);
    case AudioFormat::Mp4: {
        TagLib::MP4::File file(name.c_str(), false);
        if (!file.isValid() || !file.tag()) return kOpenFailed;
        applyMp4(*file.tag(), tags);
        if (!file.save()) return kSaveFailed;
        return Unit{};
    }
    case AudioFormat::Mpeg:
    case AudioFormat::Adts:
    case AudioFormat::Unknown:
        break;
    }
    // An ID3v2.4 tag at the start of the file; a tag that cannot be read is
    // replaced by one holding only the given items.
    TagLib::MPEG::File file(name.c_str(), false);
    if (!file.isValid()) return kOpenFailed;
    applyId3(*file.ID3v2Tag(true), tags);
    if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate))
        return kSaveFailed;
    return Unit{};
}

}  // namespace

Result<Unit> writeTags(const std::string& filePath, const Mp3Tags& tags) {
    const auto status = platform::fileStatus(filePath);
    if (!status)
        return status.errorCode() == codes::kNotFound ? Error{errors::kFileNotFound, codes::kNotFound}
                                                      : status.failure();
    if (status.value().kind == platform::FileKind::Directory) return osError(EISDIR);
    if (status.value().kind != platform::FileKind::Regular)
        return Error{errors::kNotARegularFile, codes::kNotARegularFile};

    // A file that cannot be opened (no permission; on Windows, held open by
    // another program) fails with the system's reason, not as "not audio".
    if (auto opened = platform::openRegularFile(filePath); !opened)
        return opened.failure();
    else
        platform::closeFile(opened.value());
    const ReadOnlyFile file(filePath);
    const Sniffed sniffed = sniffAudioFormat(file);
    // Only audio gets a tag: a document or a picture named ".mp3" would be
    // changed by a tag in front of it. MPEG audio need not start the file.
    if (!sniffed.byContent && !sniffed.leadingId3 && !hasMpegFrames(file, 0))
        return Error{errors::kNotAnAudioFile, codes::kNotAnAudioFile};
    // A file that already begins with an ID3v2 tag keeps getting its tags
    // there (FLAC aside, whose own comment is what readers look at first).
    const AudioFormat format =
        sniffed.leadingId3 && sniffed.format != AudioFormat::Flac ? AudioFormat::Mpeg : sniffed.format;
    return rewriteFileByName(filePath, true, [&](const std::string& tempPath) -> Result<Unit> {
        try {
            return writeInto(tempPath, format, tags);
        } catch (const std::exception& e) {
            return Error{std::string("Could not write the tags: ") + e.what(), codes::kWriteFailed};
        }
    });
}

}  // namespace tunova::commands

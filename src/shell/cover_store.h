#pragma once
// The pictures embedded in audio files, for the cover address of the app
// scheme. The page holds a cover as that address, never as the picture
// itself, so a large library's covers stay in the files until a view shows
// one. The pictures shown recently are kept in memory (up to a byte budget),
// each under the file's size and modification time, so a changed file's new
// picture is read afresh. Safe to call from several threads.

#include <QByteArray>

#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <QHash>

namespace tunova::shell {

struct CoverPicture {
    QByteArray contentType;  // a raster image type, told by the bytes (see rasterImageType)
    QByteArray data;
};

class CoverStore {
public:
    explicit CoverStore(qsizetype maxBytes = 24 * 1024 * 1024) : m_maxBytes(maxBytes) {}

    // The first picture embedded in the audio file at `nativePath` (the
    // system's bytes); nothing when it holds none, cannot be read, or holds
    // anything but a raster image. Reads
    // the file unless it is unchanged since its picture was kept.
    std::optional<CoverPicture> picture(const QByteArray& nativePath);

    qsizetype keptBytes() const;

private:
    struct Kept {
        QByteArray path;
        std::uint64_t size = 0;
        std::int64_t modifiedNs = 0;
        std::int64_t changedNs = 0;
        CoverPicture picture;
    };
    void keep(Kept kept);

    mutable std::mutex m_mutex;
    const qsizetype m_maxBytes;
    qsizetype m_bytes = 0;
    // Most recently used first.
    std::list<Kept> m_kept;
    QHash<QByteArray, std::list<Kept>::iterator> m_index;
};

// The content type of picture bytes, told by the bytes alone (a tag's or a
// name's claim is not taken): JPEG, PNG, GIF, WebP or BMP, or empty for
// anything else. Only these are served from the app's origin: an SVG picture
// or an HTML page would be a document there, with scripts of its own.
QByteArray rasterImageType(const QByteArray& data);

}  // namespace tunova::shell

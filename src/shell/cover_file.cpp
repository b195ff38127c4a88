/*
 * Extracts a cover once and afterwards answers from the folder alone. cachedCoverFile derives a
 * name from the audio file's identity, looks for an image with that name, and only on a miss reads
 * the tags, writes the picture and has prune drop the oldest images. The folder itself is the
 * whole index, and each failure on the way gives an empty path.
 */
#include "cover_file.h"

#include "commands/metadata.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace tunova::shell {

namespace {

// Expects lower case, which the caller sees to. An empty result means the picture is not written
// at all.
QString extensionFor(const QString& mime) {
    if (mime == QLatin1String("image/png")) return QStringLiteral("png");
    if (mime == QLatin1String("image/jpeg") || mime == QLatin1String("image/jpg")) return QStringLiteral("jpg");
    if (mime == QLatin1String("image/gif")) return QStringLiteral("gif");
    if (mime == QLatin1String("image/webp")) return QStringLiteral("webp");
    if (mime == QLatin1String("image/bmp")) return QStringLiteral("bmp");
    return {};
}

// Keeps the `keep` most recently written images.
void prune(const QDir& dir, int keep) {
    // QDir::Time lists the newest first, so everything from index `keep` on is the oldest: with 66
    // images and a keep of 64, indexes 64 and 65 go.
    const QFileInfoList images = dir.entryInfoList({QStringLiteral("cover-*")}, QDir::Files, QDir::Time);
    for (qsizetype i = keep; i < images.size(); ++i) QFile::remove(images[i].absoluteFilePath());
}

}  // namespace

QString defaultCoverCacheDir() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/covers");
}

QString cachedCoverFile(const QString& audioPath, const QString& cacheDir, int keep) {
    const QFileInfo audio(audioPath);
    if (!audio.isFile()) return {};
    const QByteArray key = QStringLiteral("%1\n%2\n%3")
                               .arg(audio.absoluteFilePath())
                               .arg(audio.size())
                               .arg(audio.lastModified().toMSecsSinceEpoch())
                               .toUtf8();
    const QString stem =
        QStringLiteral("cover-") + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex());
    QDir dir(cacheDir);
    // The extension depends on the picture's type, which is unknown until the tags are read, so
    // any extension is accepted. A hit does not touch the image's time, so being used does not
    // protect it from prune.
    const QStringList known = dir.entryList({stem + QStringLiteral(".*")}, QDir::Files);
    if (!known.isEmpty()) return dir.filePath(known.front());

    const auto tags = commands::readFileTags(QFile::encodeName(audio.absoluteFilePath()).toStdString());
    // Nothing is recorded for a file without a picture, so its tags are read again on the next
    // call.
    if (!tags.ok() || !tags.value().picture) return {};
    const auto& picture = *tags.value().picture;
    const QString extension = extensionFor(QString::fromStdString(picture.mime).toLower());
    const QByteArray bytes(picture.data.data(), static_cast<qsizetype>(picture.data.size()));
    if (extension.isEmpty() || bytes.isEmpty()) return {};

    if (!dir.mkpath(QStringLiteral("."))) return {};
    const QString target = dir.filePath(stem + u'.' + extension);
    // QSaveFile puts the image under its final name only on commit, so a failed write leaves no
    // truncated image for a later lookup to return.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) return {};
    prune(dir, keep);
    return target;
}

}  // namespace tunova::shell

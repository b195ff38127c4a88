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
    const QStringList known = dir.entryList({stem + QStringLiteral(".*")}, QDir::Files);
    if (!known.isEmpty()) return dir.filePath(known.front());

    const auto metadata = commands::readMetadata(audio.absoluteFilePath().toStdString());
    if (!metadata.ok() || !metadata.value().coverUrl) return {};
    // The reader gives the picture as "data:<mime>;base64,<data>".
    const QString url = QString::fromStdString(*metadata.value().coverUrl);
    const qsizetype comma = url.indexOf(u',');
    const QString head = url.left(comma);
    if (comma < 0 || !head.startsWith(QLatin1String("data:")) || !head.endsWith(QLatin1String(";base64"))) return {};
    const QString extension = extensionFor(head.mid(5, head.size() - 5 - 7).toLower());
    const QByteArray bytes = QByteArray::fromBase64(url.mid(comma + 1).toLatin1());
    if (extension.isEmpty() || bytes.isEmpty()) return {};

    if (!dir.mkpath(QStringLiteral("."))) return {};
    const QString target = dir.filePath(stem + u'.' + extension);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) return {};
    prune(dir, keep);
    return target;
}

}  // namespace tunova::shell

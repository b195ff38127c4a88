/*
 * Converts between system paths, held as raw bytes, and the path texts the page uses, and answers
 * file questions about a path text. On non-Windows systems, text is made from bytes through
 * commands::pathToText, and file addresses and the working folder both take that route. The status
 * and read checks go the other way first, so a text with no system path behind it never reaches
 * the file system.
 */
#include "local_paths.h"

#include "commands/path_text.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace tunova::shell {

QString pathTextFromNative(const QByteArray& bytes) {
#ifdef _WIN32
    return QFile::decodeName(bytes);
#else
    return QString::fromStdString(commands::pathToText(bytes.toStdString()));
#endif
}

std::optional<QByteArray> nativeFromPathText(const QString& text) {
    const auto native = commands::nativePathFromText(text.toStdString());
    if (!native) return std::nullopt;
    return QByteArray::fromStdString(*native);
}

std::optional<QString> pathTextFromFileUrl(const QString& url, QUrl::ParsingMode mode) {
    const QUrl parsed(url, mode);
    if (!parsed.isValid() || parsed.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) return {};
    // Another machine's file is named the way Qt names it, "//host/path", which
    // no local lookup finds.
    QString host = parsed.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) host.clear();
    // The path as written, escapes and all: decoding it as bytes keeps a
    // byte such as %E9 that is not UTF-8 on its own.
    const QByteArray bytes = QByteArray::fromPercentEncoding(parsed.path(QUrl::FullyEncoded).toLatin1());
    // An escaped %00 becomes a real NUL only after decoding, so the check has to look at the
    // decoded bytes.
    if (bytes.isEmpty() || bytes.contains('\0')) return {};
#ifdef _WIN32
    // file:///C:/Music/a.mp3 names C:/Music/a.mp3.
    const QString path = QString::fromUtf8(bytes);
    return QDir::toNativeSeparators(path.mid(path.size() > 2 && path.at(2) == u':' ? 1 : 0));
#else
    const QString path = pathTextFromNative(bytes);
    return host.isEmpty() ? path : QStringLiteral("//") + host + path;
#endif
}

std::optional<commands::platform::FileStatus> statusOfPathText(const QString& text) {
    const auto native = nativeFromPathText(text);
    if (!native) return std::nullopt;
    auto status = commands::platform::fileStatus(native->toStdString());
    if (!status) return std::nullopt;
    return status.value();
}

bool canReadPathText(const QString& text) {
    const auto native = nativeFromPathText(text);
    if (!native) return false;
    const auto fd = commands::platform::openRegularFile(native->toStdString());
    if (!fd) return false;
    // The descriptor served only as the test and must be given back here, or each successful check
    // would leak one.
    commands::platform::closeFile(fd.value());
    return true;
}

QString workingFolderText() {
#ifdef _WIN32
    return QDir::currentPath();
#else
    std::error_code error;
    // The error_code overload reports a failure, such as a working folder that was deleted,
    // without throwing; Qt's answer is then used instead.
    const auto folder = std::filesystem::current_path(error);
    if (error) return QDir::currentPath();
    return pathTextFromNative(QByteArray::fromStdString(folder.native()));
#endif
}

}  // namespace tunova::shell

#pragma once
// Local paths as the shell hands them to the page: the path texts of
// commands/path_text.h, in which a name's bytes that are not UTF-8 stand
// escaped, so that a file named in a Latin-1 archive opens from the command
// line, a second start or the media controls just as it does from a scan.
// Qt's own conversions (QFile::decodeName, QUrl::toLocalFile) would put a
// replacement character in place of such bytes and lose the file.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

#include "commands/platform.h"

namespace tunova::shell {

// The path text of the system path `bytes` (an argument of the command line,
// the working folder).
QString pathTextFromNative(const QByteArray& bytes);

// The system path behind a path text; nothing when it holds a NUL.
std::optional<QByteArray> nativeFromPathText(const QString& text);

// The path text of a `file:` address: its percent-encoded bytes taken as the
// system's bytes, whether they are UTF-8 or not. Nothing for another scheme,
// an empty path, or a NUL; another host's file comes out as "//host/path"
// (as QUrl::toLocalFile gives it), which names nothing here.
std::optional<QString> pathTextFromFileUrl(const QString& url, QUrl::ParsingMode mode = QUrl::StrictMode);

// What is at the path text's file (links followed); nothing when nothing is.
std::optional<commands::platform::FileStatus> statusOfPathText(const QString& text);

// Whether the regular file at the path text can be opened for reading.
bool canReadPathText(const QString& text);

// The process's working folder as a path text.
QString workingFolderText();

}  // namespace tunova::shell

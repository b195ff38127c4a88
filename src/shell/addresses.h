#pragma once
// The app's one origin and the address forms served under it. Pure functions,
// so the rules that turn an address into a file on disk are tested without a
// web view.
//
//   tunova://app/<page file>            the embedded page (index.html at "/")
//   tunova://app/file/<path>            a local file, byte for byte (Range works)
//   tunova://app/decoded/<path>         an Ogg Vorbis/Opus file decoded to PCM WAV
//   tunova://app/cover/<path>?v=<ver>   the picture embedded in an audio file; the
//                                       page adds the version the tag command gave
//                                       it, so a changed file gets a new address
//   tunova://app/probe/vorbis.ogg       a tiny Ogg Vorbis file for the page's playback probe
//   tunova://app/answer/<token>         a large command answer, fetched once (answer_store.h)
//   tunova://app/qwebchannel.js         the WebChannel client script
//
// <path> is the absolute path with every segment passed through
// encodeURIComponent: "/home/a b/x#1.mp3" -> "/home/a%20b/x%231.mp3", and a
// Windows path "C:\Music\a.mp3" -> "/C%3A/Music/a.mp3". The path is the text
// the commands gave the page; for a file name that is not UTF-8 that text
// carries the name's bytes escaped (commands/path_text.h), and `nativePath`
// below holds them again.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class QFile;

namespace tunova::shell {

inline constexpr char kScheme[] = "tunova";
inline constexpr char kHost[] = "app";
inline constexpr char kFilePrefix[] = "/file/";
inline constexpr char kDecodedPrefix[] = "/decoded/";
inline constexpr char kCoverPrefix[] = "/cover/";
inline constexpr char kProbePath[] = "/probe/vorbis.ogg";
inline constexpr char kAnswerPrefix[] = "/answer/";

// The page's start address.
QUrl appUrl(const QString& path = QStringLiteral("/"));

// True when `url` belongs to the app's own origin.
bool isAppUrl(const QUrl& url);

enum class AddressKind { Page, File, Decoded, Cover, Probe, Answer, Invalid };

struct Address {
    AddressKind kind = AddressKind::Invalid;
    // Page: the resource path without the leading "/" ("index.html" for "/").
    // Answer: the token (32 lower-case hexadecimal digits).
    // File/Decoded/Cover: the absolute local path as text (for its extension
    // and for messages).
    QString path;
    // File/Decoded/Cover: the same path as the system's bytes, the one to open. It
    // differs from `path` only for names that are not UTF-8, which a QString
    // cannot carry to the system.
    QByteArray nativePath;
};

// Classifies an address of the app's origin and recovers the local path of a
// file address. Paths with "." or ".." segments, empty segments or NUL bytes
// are Invalid: the page only ever builds clean absolute paths.
Address parseAddress(const QUrl& url);

// The address of a kept command answer.
QUrl answerAddress(const QString& token);

// The address the page builds for a local path (the inverse of parseAddress).
QUrl fileAddress(const QString& localPath, bool decoded = false);

// Opens the regular file of a File or Decoded address for reading, by its
// system path, so that names that are not UTF-8 open too. Never waits on a
// pipe; folders, pipes, devices and sockets are refused. Null on failure, with
// the reason in `error`. The file is seekable, so Range requests work.
std::unique_ptr<QFile> openAddressedFile(const Address& address, QString* error = nullptr);

// Content type by file extension, for page files and local media.
QString contentTypeFor(const QString& path);

}  // namespace tunova::shell

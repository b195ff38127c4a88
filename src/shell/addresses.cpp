/*
 * Translates between URLs of the app's origin and what they name: page files, local media, kept
 * answers and a probe file. parseAddress sorts a URL by its path prefix and, for local files,
 * yields both a text path and the system's bytes, which openAddressedFile then opens. fileAddress
 * goes the other way, encoding a local path segment by segment. A URL that fails a check becomes a
 * default Address, whose kind is Invalid, so the kind has to be looked at before the other fields
 * are used.
 */
#include "addresses.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include "commands/path_text.h"
#include "commands/platform.h"

namespace tunova::shell {

QUrl appUrl(const QString& path) {
    QUrl url;
    url.setScheme(QString::fromLatin1(kScheme));
    url.setHost(QString::fromLatin1(kHost));
    // setPath takes its argument as decoded text by default, so a "%" in `path` is a literal
    // percent sign. fileAddress has an encoded path and therefore sets it itself, in strict mode.
    url.setPath(path);
    return url;
}

// A stated port or user name puts the URL outside the origin even when scheme and host match;
// port() is -1 when the URL gives none.
bool isAppUrl(const QUrl& url) {
    return url.scheme() == QLatin1String(kScheme) && url.host() == QLatin1String(kHost) && url.port() == -1 &&
           url.userInfo().isEmpty();
}

namespace {

// Turns "/a/b/c" (already fully decoded) into a local path, refusing anything
// that is not a clean absolute path.
std::optional<QString> localPathFrom(const QString& decodedRest) {
    // System calls end a path at a NUL, so the file opened could otherwise differ from the path
    // checked here.
    if (decodedRest.isEmpty() || decodedRest.contains(QChar(0))) return std::nullopt;
    // The split keeps empty parts, so "home//a.mp3" and a trailing "/" each produce an empty
    // segment and are refused below.
    const QStringList segments = decodedRest.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) return std::nullopt;
    }
    // "C:/Music/a.mp3": a Windows drive path travels as its own first segment.
    const QString& first = segments.front();
    if (first.size() == 2 && first[1] == QLatin1Char(':') && first[0].isLetter())
        return segments.join(QLatin1Char('/'));
    // The prefix removed by the caller ended in the slash that begins the path, so it is put back:
    // "home/a.mp3" becomes "/home/a.mp3".
    return QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

}  // namespace

Address parseAddress(const QUrl& url) {
    if (!isAppUrl(url)) return {};
    // Decoding comes before the checks, so "%2E%2E" and "%2F" are judged as the ".." and "/" they
    // stand for.
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1Char('/'))) return {};

    // The query (a cover's version) only makes the address unique; the file
    // is found by the path alone.
    const std::pair<const char*, AddressKind> localPrefixes[] = {
        {kFilePrefix, AddressKind::File}, {kDecodedPrefix, AddressKind::Decoded}, {kCoverPrefix, AddressKind::Cover}};
    for (const auto& [prefixText, kind] : localPrefixes) {
        const QString prefix = QString::fromLatin1(prefixText);
        if (!path.startsWith(prefix)) continue;
        const auto local = localPathFrom(path.mid(prefix.size()));
        // A matching prefix is final: a bad local path under it is Invalid and does not fall
        // through to the page files.
        if (!local) return {};
        const QByteArray text = local->toUtf8();
        const auto native = commands::nativePathFromText(std::string_view(text.constData(), text.size()));
        if (!native) return {};
        return {kind, *local, QByteArray(native->data(), static_cast<qsizetype>(native->size()))};
    }
    if (path == QLatin1String(kProbePath)) return {AddressKind::Probe, {}, {}};
    if (path.startsWith(QLatin1String(kAnswerPrefix))) {
        // Matches the form AnswerStore::put produces, 32 lower-case hexadecimal digits. This
        // checks the shape only; whether an answer is still kept under the token is not known
        // here.
        static const QRegularExpression token(QStringLiteral("^[0-9a-f]{32}$"));
        // sizeof counts the terminating NUL of the array, hence the minus one: "/answer/" has 8
        // characters in 9 bytes.
        const QString rest = path.mid(qsizetype(sizeof kAnswerPrefix) - 1);
        if (!token.match(rest).hasMatch()) return {};
        return {AddressKind::Answer, rest, {}};
    }

    // What no prefix claimed is taken as a page file, under the same segment rules as a local
    // path. Whether such a file exists is not checked here.
    QString resource = path.mid(1);
    if (resource.isEmpty()) resource = QStringLiteral("index.html");
    if (resource.contains(QChar(0))) return {};
    for (const QString& segment : resource.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) return {};
    }
    return {AddressKind::Page, resource, {}};
}

QUrl answerAddress(const QString& token) { return appUrl(QString::fromLatin1(kAnswerPrefix) + token); }

QUrl fileAddress(const QString& localPath, bool decoded) {
    QString path = localPath;
    // Windows paths ("C:\\Music\\a.mp3") travel with forward slashes.
    if (path.size() >= 2 && path[1] == QLatin1Char(':')) path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Dropping empty parts removes the leading slash and any doubled ones, which parseAddress
    // would refuse as empty segments.
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString encoded = QString::fromLatin1(decoded ? kDecodedPrefix : kFilePrefix);
    // The loop puts a slash before each segment, so the prefix gives up its own: "/file/" becomes
    // "/file", then "/file/home/a%20b.mp3".
    encoded.chop(1);
    for (const QString& segment : segments) {
        encoded += QLatin1Char('/');
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }
    QUrl url = appUrl();
    // The text is already percent-encoded. The default decoded mode would encode its percent signs
    // again and turn "%20" into "%2520".
    url.setPath(encoded, QUrl::StrictMode);
    return url;
}

std::unique_ptr<QFile> openAddressedFile(const Address& address, QString* error) {
    const auto fail = [error](const QString& why) {
        if (error) *error = why;
        return std::unique_ptr<QFile>();
    };
    // Decoded and Cover addresses open the audio file itself; no decoding or picture extraction
    // happens here.
    if (address.kind != AddressKind::File && address.kind != AddressKind::Decoded && address.kind != AddressKind::Cover)
        return fail(QStringLiteral("not a local file address"));
    // The file is opened by its native bytes and QFile is given the descriptor, so the name never
    // has to pass through a QString.
    const auto opened = commands::platform::openRegularFile(address.nativePath.toStdString());
    if (!opened) return fail(QString::fromStdString(opened.error()));
    auto file = std::make_unique<QFile>();
    if (!file->open(opened.value(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const QString why = file->errorString();
        // AutoCloseHandle makes the QFile close the descriptor once it is open. After a failed
        // open it still belongs to this function and would leak if not closed here.
        commands::platform::closeFile(opened.value());
        return fail(why);
    }
    return file;
}

QString contentTypeFor(const QString& path) {
    static const QHash<QString, QString> types = {
        {QStringLiteral("html"), QStringLiteral("text/html")},
        {QStringLiteral("js"), QStringLiteral("text/javascript")},
        {QStringLiteral("mjs"), QStringLiteral("text/javascript")},
        {QStringLiteral("css"), QStringLiteral("text/css")},
        {QStringLiteral("json"), QStringLiteral("application/json")},
        {QStringLiteral("svg"), QStringLiteral("image/svg+xml")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("ico"), QStringLiteral("image/x-icon")},
        {QStringLiteral("woff"), QStringLiteral("font/woff")},
        {QStringLiteral("woff2"), QStringLiteral("font/woff2")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("lrc"), QStringLiteral("text/plain")},
        {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},
        {QStringLiteral("wav"), QStringLiteral("audio/wav")},
        {QStringLiteral("ogg"), QStringLiteral("audio/ogg")},
        {QStringLiteral("oga"), QStringLiteral("audio/ogg")},
        {QStringLiteral("opus"), QStringLiteral("audio/ogg")},
        {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
        {QStringLiteral("mp4"), QStringLiteral("audio/mp4")},
        {QStringLiteral("aac"), QStringLiteral("audio/aac")},
        {QStringLiteral("flac"), QStringLiteral("audio/flac")},
    };
    // suffix() is what follows the last dot, so "Song.live.MP3" looks up "mp3". The table's keys
    // must stay lower case and without a dot to be found.
    return types.value(QFileInfo(path).suffix().toLower(), QStringLiteral("application/octet-stream"));
}

}  // namespace tunova::shell

#include "scheme_handler.h"

#include "addresses.h"
#include "answer_store.h"
#include "byte_range.h"
#include "commands/grants.h"
#include "commands/platform.h"
#include "cover_store.h"
#include "media_files.h"
#include "media_pins.h"
#include "ogg_wav_device.h"
#include "vorbis_probe.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <string_view>

Q_LOGGING_CATEGORY(lcScheme, "tunova.scheme")

namespace tunova::shell {

void registerAppScheme() {
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure: the page gets a secure context (AudioWorklet, crypto). CORS: the
    // page's Web Audio graph reads media from its own origin without tainting.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                    QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

SchemeHandler::SchemeHandler(QObject* parent, MediaPins* pins, std::shared_ptr<AnswerStore> answers,
                             std::shared_ptr<const commands::Grants> grants)
    : QWebEngineUrlSchemeHandler(parent), m_probe(makeVorbisProbe()), m_pins(pins), m_answers(std::move(answers)),
      m_grants(std::move(grants)), m_covers(std::make_shared<CoverStore>()) {}

SchemeHandler::~SchemeHandler() = default;

namespace {

// Resolves the request's Range against the body about to be sent. The engine
// answers a single range itself, but in Qt 6.4 it crashes the process on one
// that starts at or past the end, and it sends a suffix range from wherever
// the device stands. So an unsatisfiable range is refused here, and the
// device is placed at the first byte of a satisfiable one. Qt 6.4 cannot send
// a status or headers of our own: the refusal reaches the page as a failed
// request instead of a 416, and the log says which range it was.
bool prepareRange(QWebEngineUrlRequestJob* job, QIODevice* device) {
    const QByteArray header = job->requestHeaders().value(QByteArrayLiteral("Range"));
    if (header.isEmpty()) return true;
    const qint64 size = device->size();
    const ByteRange range = resolveByteRange(std::string_view(header.constData(), std::size_t(header.size())), size);
    switch (range.kind) {
    case RangeKind::Whole:
        return true;
    case RangeKind::Partial:
        return device->seek(range.first);
    case RangeKind::Unsatisfiable:
        qCInfo(lcScheme).noquote() << "range not satisfiable:" << job->requestUrl().toString() << header
                                   << "Content-Range:" << QString::fromStdString(unsatisfiedContentRange(size));
        return false;
    }
    return false;
}

// Answers with `device` (parented to the job) once its range is settled.
void replyWithDevice(QWebEngineUrlRequestJob* job, const QByteArray& contentType, QIODevice* device) {
    device->setParent(job);
    if (!prepareRange(job, device)) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    job->reply(contentType, device);
}

// A QFile parented to the job: seekable, so the engine answers Range requests
// itself with the right bytes. For the embedded page files.
void replyWithFile(QWebEngineUrlRequestJob* job, const QString& path, const QString& contentType) {
    auto* file = new QFile(path, job);
    if (!file->open(QIODevice::ReadOnly)) {
        qCWarning(lcScheme) << "cannot open" << path << file->errorString();
        delete file;
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    replyWithDevice(job, contentType.toUtf8(), file);
}

// A local file is served only under a media name, and a link is judged by
// its target's name too, so "song.mp3" pointing at a key file does not pass.
// Both are read from the system's bytes of the path, so names that are not
// UTF-8 are judged (and later opened) as they are on disk.
bool hasServableName(const Address& address, bool (*nameAllowed)(const QString&)) {
    if (!nameAllowed(QFileInfo(address.path).fileName())) return false;
    const auto target = commands::platform::resolvedPath(address.nativePath.toStdString());
    return target && nameAllowed(QFileInfo(QString::fromUtf8(target.value())).fileName());
}

// The largest picture file served by address; a cover is far smaller.
constexpr qint64 kMaxPictureFileBytes = 32 << 20;

// A picture file is sent only when its bytes are a raster image, with the
// type they tell (never the name's): an SVG or HTML file named "cover.jpg"
// is not served from the app's origin.
void replyWithPictureFile(QWebEngineUrlRequestJob* job, const Address& address) {
    QString error;
    auto file = openAddressedFile(address, &error);
    if (!file || file->size() > kMaxPictureFileBytes) {
        if (file) error = QStringLiteral("too large");
        qCWarning(lcScheme) << "cannot serve picture" << address.path << error;
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const QByteArray data = file->readAll();
    const QByteArray type = rasterImageType(data);
    if (type.isEmpty()) {
        qCWarning(lcScheme) << "not a raster picture, not served:" << address.path;
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    auto* buffer = new QBuffer;
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    replyWithDevice(job, type, buffer);
}

}  // namespace

void SchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QByteArray method = job->requestMethod();
    if (method != "GET" && method != "HEAD") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const Address address = parseAddress(job->requestUrl());
    // A NUL would cut the path short where it reaches the file system.
    if (address.path.contains(QChar(0))) {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    switch (address.kind) {
    case AddressKind::Invalid:
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    case AddressKind::Page: {
        // The page is compiled into the executable; nothing is read from disk.
        const QString resource = QStringLiteral(":/ui/") + address.path;
        if (!QFileInfo(resource).isFile()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        replyWithFile(job, resource, contentTypeFor(address.path));
        return;
    }
    case AddressKind::Probe: {
        if (m_probe.isEmpty()) {
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
            return;
        }
        auto* buffer = new QBuffer;
        buffer->setData(m_probe);
        buffer->open(QIODevice::ReadOnly);
        replyWithDevice(job, "audio/ogg", buffer);
        return;
    }
    case AddressKind::Answer: {
        auto body = m_answers ? m_answers->take(address.path) : std::nullopt;
        if (!body) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* buffer = new QBuffer;
        buffer->setData(std::move(*body));
        buffer->open(QIODevice::ReadOnly);
        replyWithDevice(job, "application/json", buffer);
        return;
    }
    case AddressKind::File: {
        if (!hasServableName(address, isServableMediaName)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // Tracks play from anywhere (a playlist may name any folder); their
        // companions, a lyrics file or a picture, come only from inside what
        // the user handed to the player, judged with links resolved.
        if (!hasServableName(address, isAudioMediaName)) {
            if (!m_grants || !m_grants->mayReadCompanion(address.nativePath.toStdString())) {
                qCInfo(lcScheme) << "not inside a folder given to the player, not served:" << address.path;
                job->fail(QWebEngineUrlRequestJob::RequestDenied);
                return;
            }
            if (hasServableName(address, isPictureMediaName)) {
                replyWithPictureFile(job, address);
                return;
            }
        }
        if (m_pins) {
            // The query is the page's revision of the file's address.
            const QString revision = job->requestUrl().query(QUrl::FullyEncoded);
            m_pins->noteServed(address.nativePath, revision);
            if (auto kept = m_pins->openPinned(address.nativePath, revision)) {
                replyWithDevice(job, contentTypeFor(address.path).toUtf8(), kept.release());
                return;
            }
        }
        // Regular files only (no folders, devices or pipes), opened without
        // waiting on a pipe put in the file's place.
        QString error;
        auto file = openAddressedFile(address, &error);
        if (!file) {
            qCWarning(lcScheme) << "cannot open" << address.path << error;
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        replyWithDevice(job, contentTypeFor(address.path).toUtf8(), file.release());
        return;
    }
    case AddressKind::Cover: {
        // Only the picture inside an audio file is ever sent, never the
        // file's own bytes.
        if (!hasServableName(address, isAudioMediaName)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        replyWithCover(job, address.nativePath);
        return;
    }
    case AddressKind::Decoded: {
        const auto status = commands::platform::fileStatus(address.nativePath.toStdString());
        if (!hasServableName(address, isDecodableMediaName) || !status ||
            status.value().kind != commands::platform::FileKind::Regular) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        QString error;
        auto device = OggWavDevice::openNative(address.nativePath, &error);
        if (!device) {
            qCWarning(lcScheme) << "cannot decode" << address.path << error;
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
            return;
        }
        // The engine reads the device on its IO thread until the job ends;
        // the device holds no state shared with anything else.
        replyWithDevice(job, "audio/wav", device.release());
        return;
    }
    }
}

// Reading a tag can take a while on a slow disk, and this runs on the GUI
// thread, which is also the engine's: the picture is read on the thread pool
// and the job answered back here, unless the page gave up on it meanwhile.
void SchemeHandler::replyWithCover(QWebEngineUrlRequestJob* job, const QByteArray& nativePath) {
    QPointer<QWebEngineUrlRequestJob> guard(job);
    QThreadPool::globalInstance()->start([guard, nativePath, covers = m_covers] {
        std::optional<CoverPicture> picture = covers->picture(nativePath);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, picture = std::move(picture)] {
                if (!guard) return;
                if (!picture) {
                    guard->fail(QWebEngineUrlRequestJob::UrlNotFound);
                    return;
                }
                auto* buffer = new QBuffer;
                buffer->setData(picture->data);
                buffer->open(QIODevice::ReadOnly);
                replyWithDevice(guard, picture->contentType, buffer);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace tunova::shell

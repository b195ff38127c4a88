#include "scheme_handler.h"

#include "addresses.h"
#include "ogg_wav_device.h"
#include "vorbis_probe.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <algorithm>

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

SchemeHandler::SchemeHandler(QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), m_probe(makeVorbisProbe()) {}

namespace {

// Qt 6.4 answers a suffix range ("bytes=-N") with the right Content-Range
// but reads from wherever the device stands, i.e. from the start. Placing the
// device at the last N bytes beforehand makes the body match the header.
void prepareSuffixRange(QWebEngineUrlRequestJob* job, QIODevice* device) {
    static const QRegularExpression suffix(QStringLiteral("^\\s*bytes\\s*=\\s*-(\\d+)\\s*$"));
    const QByteArray range = job->requestHeaders().value(QByteArrayLiteral("Range"));
    if (range.isEmpty()) return;
    const QRegularExpressionMatch match = suffix.match(QString::fromLatin1(range));
    if (!match.hasMatch()) return;
    bool ok = false;
    const qint64 count = match.captured(1).toLongLong(&ok);
    if (!ok || count <= 0) return;
    device->seek(std::max<qint64>(0, device->size() - count));
}

// A QFile parented to the job: seekable, so the engine answers Range requests
// itself with the right bytes.
bool replyWithFile(QWebEngineUrlRequestJob* job, const QString& path, const QString& contentType) {
    auto* file = new QFile(path, job);
    if (!file->open(QIODevice::ReadOnly)) {
        qCWarning(lcScheme) << "cannot open" << path << file->errorString();
        delete file;
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return false;
    }
    prepareSuffixRange(job, file);
    job->reply(contentType.toUtf8(), file);
    return true;
}

// Only plain regular files are served: no folders, devices or pipes.
bool isServableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isAbsolute() && info.exists() && info.isFile();
}

}  // namespace

void SchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QByteArray method = job->requestMethod();
    if (method != "GET" && method != "HEAD") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const Address address = parseAddress(job->requestUrl());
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
        auto* buffer = new QBuffer(job);
        buffer->setData(m_probe);
        buffer->open(QIODevice::ReadOnly);
        job->reply("audio/ogg", buffer);
        return;
    }
    case AddressKind::File:
        if (!isServableFile(address.path)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        replyWithFile(job, address.path, contentTypeFor(address.path));
        return;
    case AddressKind::Decoded: {
        if (!isServableFile(address.path)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        QString error;
        auto device = OggWavDevice::open(address.path, &error);
        if (!device) {
            qCWarning(lcScheme) << "cannot decode" << address.path << error;
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
            return;
        }
        // The engine reads the device on its IO thread until the job ends;
        // the device holds no state shared with anything else.
        OggWavDevice* raw = device.release();
        raw->setParent(job);
        prepareSuffixRange(job, raw);
        job->reply("audio/wav", raw);
        return;
    }
    }
}

}  // namespace tunova::shell

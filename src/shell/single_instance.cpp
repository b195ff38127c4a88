#include "single_instance.h"

#include "stream_address.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcInstance, "tunova.instance")

namespace tunova::shell {

namespace {

constexpr char kAnswer[] = "ok\n";

// A socket address may hold about 108 bytes; a longer runtime path falls
// back to the short temporary folder (still named after the profile).
constexpr qsizetype kMaxSocketPath = 100;

QString socketPathFor(const QString& profileDir, const QString& runtimeDir) {
    // Named after the profile, so two profiles (two users' homes, or tests
    // with their own data folders) never meet on one socket.
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(profileDir).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString name = QStringLiteral("tunova-desktop-%1.sock").arg(QString::fromLatin1(digest));
    const QString preferred = QDir(runtimeDir).filePath(name);
    if (!runtimeDir.isEmpty() && preferred.toUtf8().size() <= kMaxSocketPath) return preferred;
    return QDir(QDir::tempPath()).filePath(name);
}

}  // namespace

QByteArray openRequestLine(const QStringList& paths) {
    QJsonObject request{{QStringLiteral("open"), QJsonArray::fromStringList(paths)}};
    return QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
}

bool parseOpenRequest(const QByteArray& line, QStringList* paths) {
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed());
    if (!document.isObject()) return false;
    const QJsonValue open = document.object().value(QStringLiteral("open"));
    if (!open.isArray()) return false;
    QStringList result;
    for (const QJsonValue& value : open.toArray()) {
        const QString path = value.toString();
        if (!value.isString() || path.contains(QChar(u'\0'))) return false;
        if (QDir::isAbsolutePath(path)) {
            result << path;
        } else if (const auto stream = streamAddress(path)) {
            result << *stream;
        } else {
            return false;
        }
    }
    *paths = result;
    return true;
}

SingleInstance::SingleInstance(const QString& profileDir, const QString& runtimeDir, QObject* parent)
    : QObject(parent), m_socketPath(socketPathFor(profileDir, runtimeDir)) {
    QDir().mkpath(profileDir);
    m_lock = std::make_unique<QLockFile>(QDir(profileDir).filePath(QStringLiteral("instance.lock")));
    // The lock is held for the whole run; it must never be taken as stale
    // while its owner lives (QLockFile checks the owner's process id first).
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();
}

SingleInstance::Claim SingleInstance::claim() {
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError) return Claim::Secondary;
        m_error = QStringLiteral("cannot create the lock file in the profile folder");
        return Claim::Failed;
    }
    // The lock is ours, so a socket file left there belongs to a process that
    // has ended without removing it.
    QLocalServer::removeServer(m_socketPath);
    const QString socketDir = QFileInfo(m_socketPath).path();
    if (!QFileInfo::exists(socketDir) && QDir().mkpath(socketDir))
        QFile::setPermissions(socketDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        // The player still runs alone; later starts just cannot reach it.
        m_error = QStringLiteral("cannot listen on %1: %2").arg(m_socketPath, m_server->errorString());
        qCWarning(lcInstance).noquote() << m_error;
        return Claim::Primary;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Claim::Primary;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // A peer that never finishes its line is dropped.
        QTimer* timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, &QLocalSocket::abort);
        timeout->start(10000);
        if (socket->bytesAvailable() > 0) readRequest(socket);
    }
}

void SingleInstance::readRequest(QLocalSocket* socket) {
    if (socket->property("answered").toBool()) return;
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequestBytes) {
            qCWarning(lcInstance) << "dropped an oversized request from a later start";
            socket->abort();
        }
        return;
    }
    const QByteArray line = socket->readLine(kMaxRequestBytes + 1);
    QStringList paths;
    if (!parseOpenRequest(line, &paths)) {
        qCWarning(lcInstance) << "dropped a malformed request from a later start";
        socket->abort();
        return;
    }
    socket->setProperty("answered", true);
    socket->write(kAnswer);
    socket->flush();
    socket->disconnectFromServer();
    emit openRequested(paths);
}

bool SingleInstance::handOff(const QStringList& paths, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) break;
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("the running player does not answer (%1)").arg(socket.errorString());
            return false;
        }
        // Not listening yet: the running player is still starting.
        QThread::msleep(100);
    }
    socket.write(openRequestLine(paths));
    if (!socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
        m_error = QStringLiteral("could not send to the running player (%1)").arg(socket.errorString());
        return false;
    }
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) break;
        answer += socket.readAll();
    }
    // The answer may have come with the running player's hang-up.
    answer += socket.readAll();
    if (answer != kAnswer) {
        m_error = QStringLiteral("the running player did not take the request");
        return false;
    }
    return true;
}

}  // namespace tunova::shell

#pragma once
// One player per profile. The first process takes a lock file in the
// profile's folder and listens on a local socket named after that folder; a
// later start of the same profile finds the lock held and hands its command
// line to the running player over the socket instead of starting a second
// window on the same storage.
//
// The socket lies in the user's runtime folder (private to the user) and the
// server accepts only the user's own connections, so no other account can
// hand files to the player. Each connection carries one request: a single
// line of compact JSON, {"open":["/abs/path", …]}, answered by "ok\n" once
// the player has taken it. An empty list only shows the window.

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace tunova::shell {

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // `profileDir` is the folder of the storage the lock guards (created if
    // missing); `runtimeDir` is where the socket goes.
    SingleInstance(const QString& profileDir, const QString& runtimeDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        Primary,    // this process owns the profile and listens for later starts
        Secondary,  // another live process owns it
        Failed,     // the lock or the socket could not be set up (see error())
    };
    Claim claim();

    // Secondary: sends `paths` to the running player and waits for its answer.
    // The running player may still be starting (its socket not yet up), so
    // connecting is retried until `timeoutMs` has passed.
    bool handOff(const QStringList& paths, int timeoutMs = 10000);

    QString error() const { return m_error; }
    // Where the socket is (or would be), for messages and tests.
    QString socketPath() const { return m_socketPath; }

    // The largest request accepted; a command line is far below it.
    static constexpr qint64 kMaxRequestBytes = 4 * 1024 * 1024;

signals:
    // Primary: a later start's files (possibly none: show the window).
    void openRequested(const QStringList& paths);

private:
    void accept();
    void readRequest(QLocalSocket* socket);

    std::unique_ptr<QLockFile> m_lock;
    QString m_socketPath;
    QLocalServer* m_server = nullptr;
    QString m_error;
};

// Builds the one-line request and reads it back; reading gives false for
// anything but a list of absolute paths and stream addresses (addresses.h).
QByteArray openRequestLine(const QStringList& paths);
bool parseOpenRequest(const QByteArray& line, QStringList* paths);

}  // namespace tunova::shell

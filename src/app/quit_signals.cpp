/*
 * Carries a termination signal out of handler context into the Qt event loop. The constructor
 * opens a socket pair, publishes its write end in g_writeFd and only then installs the handlers;
 * drain() empties the read end and emits quitRequested. The destructor undoes this in the opposite
 * order.
 */
#include "quit_signals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSignals, "tunova.signals")

namespace tunova::app {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the socket pair, read by the handler. A plain int set
// before the handlers are installed and reset after they are removed.
volatile std::sig_atomic_t g_writeFd = -1;

extern "C" void onQuitSignal(int signalNumber) {
    // write() may change errno while the interrupted code is about to read its own value.
    const int savedErrno = errno;
    const int fd = g_writeFd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // Non-blocking: with the pair full, the quit is already on its way.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void restoreDefaults() {
    for (int signalNumber : kSignals) std::signal(signalNumber, SIG_DFL);
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    // A second instance returns with m_fds still -1, so its destructor leaves the first one's
    // handlers and descriptor alone.
    if (g_writeFd >= 0) {
        qCWarning(lcSignals) << "signal handlers are installed already";
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0) {
        qCWarning(lcSignals) << "cannot create the signal socket pair:" << std::strerror(errno);
        return;
    }
    g_writeFd = m_fds[0];
    m_notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::drain);

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signalNumber : kSignals) {
        if (::sigaction(signalNumber, &action, nullptr) != 0) {
            qCWarning(lcSignals) << "cannot handle signal" << signalNumber << std::strerror(errno);
            // All or nothing: if SIGHUP fails, SIGTERM and SIGINT return to their defaults too.
            // The pair stays open until the destructor.
            restoreDefaults();
            return;
        }
    }
    m_installed = true;
}

QuitSignals::~QuitSignals() {
    if (m_fds[0] < 0) return;
    restoreDefaults();
    g_writeFd = -1;
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

// The read end is non-blocking, so the loop stops once the pair is empty. Signals waiting
// together, say 15 then 1, give a single quitRequested(1).
void QuitSignals::drain() {
    unsigned char byte = 0;
    int last = 0;
    while (::read(m_fds[1], &byte, 1) == 1) last = byte;
    if (last != 0) {
        qCInfo(lcSignals).noquote() << "quitting on" << strsignal(last);
        emit quitRequested(last);
    }
}

}  // namespace tunova::app

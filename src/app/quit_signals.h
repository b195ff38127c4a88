#pragma once
// Ending well: SIGTERM (kill, a shutdown, the end of a login session), SIGINT
// (Ctrl+C in a terminal) and SIGHUP (a closed terminal, a session's end)
// become one Qt signal on the GUI thread, so the program quits as the tray's
// Quit does and the web profile commits the page's storage before the process
// ends. Without this the default action ends the process at once and the
// storage written in the last seconds is lost.
//
// The handler only writes the signal's number to a socket pair (the one thing
// that is safe inside a signal handler); a QSocketNotifier reads it in the
// event loop. Each handler is installed with SA_RESETHAND: the same signal a
// second time takes its default action, so a shutdown that hangs can still be
// ended, while a SIGHUP sent right after a SIGTERM (as a session's end does)
// is handled, not fatal.

#include <QObject>

class QSocketNotifier;

namespace tunova::app {

class QuitSignals final : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one instance at a time.
    explicit QuitSignals(QObject* parent = nullptr);
    // Puts back the default actions before the socket pair is closed.
    ~QuitSignals() override;

    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // False when the socket pair or a handler could not be set up (logged).
    bool installed() const { return m_installed; }

signals:
    // The number of the signal that asked the program to end.
    void quitRequested(int signalNumber);

private:
    void drain();

    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
};

}  // namespace tunova::app

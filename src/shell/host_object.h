#pragma once
// The object the page reaches over QWebChannel (published as "host"). Every
// call carries an id chosen by the page and is answered by the `replied`
// signal with that id, because a WebChannel slot cannot return a value later.
// Replies are JSON text: on success the result, on failure the error string
// and, beside it, the stable code of the failure's kind (empty when it has
// none), which the page says in the interface's language.
//
// Commands run one at a time on a worker thread in arrival order, so a long
// folder scan never freezes the window, the tray or the engine (whose browser
// thread is the GUI thread); replies are emitted on the GUI thread. The scan
// and the batch tag command share one library cache (commands/library_cache.h).
// The page's records (commands/page_store.h) have a thread of their own, so a
// change is on disk at once even while a long scan runs.
//
// The commands act only on files and folders the user handed over (see
// commands/grants.h): what the dialogs here return, what openPaths and
// filesDropped bring, the folders named in TUNOVA_GRANTED_FOLDERS at start,
// and the library folder. The library folder is the one the page last scanned
// as its library ("scan_directory_native" with `library: true`) among those
// already granted; the host keeps it in a file of its own (not in the page's
// records, which the page may write) and grants it again at the next start.

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <string>

#include "rate_limit.h"

class QThread;
class QWidget;

namespace tunova::commands {
class Grants;
class LibraryCache;
class PageStore;
}  // namespace tunova::commands

namespace tunova::shell {

class AnswerStore;
class LibraryWatchThread;
class WindowControl;

class HostObject final : public QObject {
    Q_OBJECT
    // The desktop's light or dark preference ("dark", "light", or empty when
    // none is known), for the page's "system" theme; the channel hands the
    // page its value at start and every change.
    Q_PROPERTY(QString colorScheme READ colorScheme NOTIFY colorSchemeChanged)
public:
    HostObject(QWidget* dialogParent, WindowControl* window, std::shared_ptr<commands::Grants> grants,
               QObject* parent = nullptr);
    ~HostObject() override;

    // Stops the command threads; false if a command was still running after
    // the grace period (the caller then ends the process without waiting).
    // Writes to the page's records already asked for are finished first.
    bool shutdown();

    // Writes changes to the page's records (a "page_store_write" argument
    // object) and waits for the answer: the page's last changes at quit.
    bool writePageRecordsNow(const QString& argsJson);

    // Sends an event to every page listener; `payloadJson` is JSON text.
    void emitEvent(const QString& name, const QString& payloadJson);

    // Files, folders, playlists and stream addresses to open (the command
    // line, a later start, a desktop's "Open with"): sent to the page as
    // "open-files" once the page has said it listens (readyToOpen), held until
    // then. Each path goes with whether it is a folder, as it is at the moment
    // of sending (a stream address never is).
    void openPaths(const QStringList& paths);
    // Files and folders dropped on the window: granted, and sent to the page
    // as "files-dropped".
    void filesDropped(const QStringList& paths);
    // The page is (re)loading: hold what comes until it listens again.
    void pageLoading() { m_pageReadyToOpen = false; }

    // Hands a link to the system's browser through the same command (and so
    // the same allow-list) the page uses.
    void openExternal(const QUrl& url);

    // Where large answers are kept for the page to fetch (answer_store.h);
    // without one every answer goes through `replied`.
    void setAnswerStore(std::shared_ptr<AnswerStore> answers) { m_answers = std::move(answers); }

    QString colorScheme() const { return m_colorScheme; }
    void setColorScheme(const QString& scheme) {
        if (scheme == m_colorScheme) return;
        m_colorScheme = scheme;
        emit colorSchemeChanged(scheme);
    }

    Q_INVOKABLE void invoke(int id, const QString& command, const QString& argsJson);
    Q_INVOKABLE void openFolderDialog(int id, const QString& optionsJson);
    Q_INVOKABLE void openFileDialog(int id, const QString& optionsJson);
    Q_INVOKABLE void saveFileDialog(int id, const QString& optionsJson);
    Q_INVOKABLE void message(int id, const QString& text, const QString& optionsJson);
    Q_INVOKABLE void windowRequest(int id, const QString& action, const QString& argsJson);
    // The page's player state for the desktop's media controls, as the JSON
    // message described in mpris.h. Fire and forget: nothing is answered.
    Q_INVOKABLE void reportPlayerState(const QString& stateJson);
    // The page listens for "open-files" now; what was held is sent.
    Q_INVOKABLE void readyToOpen();

signals:
    void replied(int id, bool ok, const QString& text, const QString& code);
    // A successful answer too large for the channel, kept at `address` for
    // the page to fetch once.
    void answeredAt(int id, const QString& address);
    void hostEvent(const QString& name, const QString& payload);
    void playerStateReported(const QString& stateJson);
    void colorSchemeChanged(const QString& scheme);

private:
    enum class DialogKind { Folder, Open, Save };
    // Grants what came from outside the page: a folder as a folder, anything
    // else as a file (stream addresses are no paths and are left out).
    void grantHandedOver(const QStringList& paths);
    // The library folder kept from the last run (see above), granted again;
    // on the first run with grants, the path the page's records held.
    void restoreLibraryGrant();
    void keepLibraryFolder(const std::string& pathText);
    QString libraryRecordFile() const;
    void runDialog(int id, DialogKind kind, const QJsonObject& options);
    void replyOk(int id, const QString& json) { emit replied(id, true, json, QString()); }
    void replyError(int id, const QString& error) { emit replied(id, false, error, QString()); }

    QPointer<QWidget> m_dialogParent;
    std::shared_ptr<commands::Grants> m_grants;
    // One file dialog at a time: a page asking for more gets no answer path.
    bool m_dialogOpen = false;
    // The links handed to the browser: a few at a time, however the page asks.
    RateLimit m_links{4, 10'000};
    bool admitLink();
    WindowControl* m_window;
    QThread* m_thread;
    QObject* m_worker;
    bool m_pageReadyToOpen = false;
    QList<QStringList> m_heldOpens;
    // Lengths and tags of unchanged files, in the user's cache folder. Made
    // on the command thread by its first command and used only there.
    QString m_cacheFile;
    std::unique_ptr<commands::LibraryCache> m_cache;
    commands::LibraryCache* cache();
    // The page's records, in the user's data folder; used only on their own thread.
    QThread* m_storeThread;
    QObject* m_storeWorker;
    std::unique_ptr<commands::PageStore> m_pageStore;
    // Sends a command's answer to the page (from the command thread).
    void answer(int id, bool ok, const std::string& text, const std::string& code);
    std::shared_ptr<AnswerStore> m_answers;
    QString m_colorScheme;
    // Watches the library folder the page names ("watch_library") and tells
    // it of changes ("library-changed", "library-offline", "library-online").
    LibraryWatchThread* m_libraryWatch;
};

// Shows a message box for the page (window.alert, its message requests) that
// does not hold up the caller. The page has at most one such box open at a
// time and opens at most a few a minute: beyond that the text only goes to
// the log, and false is returned.
bool showPageMessageBox(QWidget* parent, const QString& text, const QString& title = {}, const QString& kind = {});

}  // namespace tunova::shell

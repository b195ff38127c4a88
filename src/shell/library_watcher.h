#pragma once
// Keeps the page's library tree current while the program runs. Every folder
// of the library is watched with inotify; the events of a burst (an album
// copied in, a folder deleted) are gathered until the folder has been quiet
// for a moment (or for at most kMaxDelayMs), then only the folders they came
// from are listed again and compared with what the watcher saw there last:
// an unchanged file costs one stat, and only new or rewritten files are
// opened, for their lengths. What changed goes to the page as one message
// (changedJson):
//
//   {"root": path,
//    "added":   [{"track": scanned track, "folders": [{"name", "path"}, ...]}],
//    "removed": [path, ...],
//    "changed": [scanned track, ...],           rewritten in place (new tags, new length)
//    "renamed": [{"from": path, "track": ..., "folders": [...]}]}
//
// "folders" are the folders from below the root down to the track's own, so
// the page can place a track in a folder it does not show yet. A file that
// left one path and appeared at another in the same batch is a rename when it
// is the same file: the same device and inode (rename(2) keeps both) with the
// same size and modification time. Scanned tracks have the form of the scan
// command's (bridge/records.h); paths are text (pathToText).
//
// When the system's limit of inotify watches is reached, the watches are given
// back and the whole library is compared every pollMs instead (stats only);
// the log says so once. A library folder that is missing (at start, or gone
// while watched: a drive unplugged) is looked for now and then; "offline" is
// sent when it goes, and "online" when it is back, and its files are not
// reported as removed meanwhile.
//
// Linux only. The watcher runs on a thread of its own (LibraryWatchThread).

#include <QObject>
#include <QString>

#include "commands/library_cache.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QSocketNotifier;
class QThread;
class QTimer;

namespace tunova::shell {

class LibraryWatcher final : public QObject {
    Q_OBJECT
public:
    struct Options {
        int quietMs = 400;         // a burst is over after this long without events
        int maxDelayMs = 1500;     // ... or this long after its first event
        int pollMs = 30000;        // the comparison's period without watches
        int missingPollMs = 5000;  // how often a missing library folder is looked for
        // Tests: act as if the system allowed only this many watches (0: the system's limit).
        int watchLimit = 0;
    };
    LibraryWatcher() : LibraryWatcher(Options{}) {}
    explicit LibraryWatcher(Options options, QObject* parent = nullptr);
    ~LibraryWatcher() override;

    // Watches the library folder at `rootText` (a text path as the page has
    // it) instead of any earlier one; an empty path stops watching.
    Q_INVOKABLE void watch(const QString& rootText);
    // Told of what the scan cache should learn from each batch (the folder,
    // the lengths read and the paths gone), on the watcher's thread: the
    // cache stays as a scan would leave it, so a later start or an offline
    // library shows the tree as it was last seen. Set before watching.
    using CacheUpdate = std::function<void(const std::string& root, commands::ScanChanges changes)>;
    void setCacheUpdate(CacheUpdate update) { m_cacheUpdate = std::move(update); }
    // Whether the watcher has fallen back to comparing every pollMs.
    bool polling() const { return m_polling; }

signals:
    // One batch of changes (see above), JSON text.
    void changed(const QString& deltaJson);
    // The library folder is there again after it was missing ({"root": path}).
    void online(const QString& json);
    // The watched library folder has gone away ({"root": path}).
    void offline(const QString& json);

private:
    struct FileId {
        std::uint64_t size = 0;
        std::int64_t mtimeNs = 0;
        std::uint64_t dev = 0;
        std::uint64_t ino = 0;
        // The change time moves with every write, also one that puts the
        // modification time back; a rename moves it too, so pairing a rename
        // leaves it out.
        std::int64_t ctimeNs = 0;
        bool sameContent(const FileId& o) const {
            return size == o.size && mtimeNs == o.mtimeNs && ctimeNs == o.ctimeNs;
        }
    };
    struct DirState {
        std::map<std::string, FileId> files;  // audio files, by name
        std::set<std::string> subdirs;        // folders the scan walks into
        int wd = -1;
    };
    struct Found {
        std::string path;  // the system's bytes
        FileId id;
    };
    struct Batch {
        std::vector<Found> added, removed, changed;
    };

    void stop();
    // The library folder is missing: nothing is watched until it is back.
    void goMissing();
    void onReadable();
    void eventArrived();
    void flush();
    void poll();
    // Lists `dir` again; new subfolders are walked whole, gone ones dropped,
    // and with `deep` every known subfolder is compared as well.
    void compare(const std::string& dir, bool deep, Batch& batch);
    // Takes in the folder at `dir` and everything under it as new.
    void takeIn(const std::string& dir, Batch* batch);
    // Forgets the folder at `dir` and everything under it, its files gone.
    void forget(const std::string& dir, Batch& batch);
    bool addWatch(const std::string& dir, DirState& state);
    void fallBackToPolling(const char* why);
    void send(Batch& batch);

    Options m_options;
    std::string m_root;  // the system's bytes; empty when nothing is watched
    bool m_missing = false;
    bool m_polling = false;
    int m_fd = -1;
    int m_watches = 0;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_quiet;
    QTimer* m_max;
    QTimer* m_poll;
    std::map<std::string, DirState> m_dirs;  // every folder of the library, by path
    std::map<int, std::string> m_byWatch;    // watch descriptor -> folder
    std::set<std::string> m_dirty;           // folders with events since the last flush
    bool m_overflow = false;                 // events were lost: compare everything
    CacheUpdate m_cacheUpdate;
};

// The watcher on a thread of its own, so listing folders and reading lengths
// never hold up the window. Signals arrive on the owner's thread.
class LibraryWatchThread final : public QObject {
    Q_OBJECT
public:
    explicit LibraryWatchThread(LibraryWatcher::CacheUpdate cacheUpdate, QObject* parent = nullptr);
    ~LibraryWatchThread() override;
    void watch(const QString& rootText);

signals:
    void changed(const QString& deltaJson);
    void online(const QString& json);
    void offline(const QString& json);

private:
    QThread* m_thread;
    LibraryWatcher* m_watcher;
};

}  // namespace tunova::shell

/*
 * Keeps a record of a library tree, folder by folder, and reports as JSON signals how the disk
 * comes to differ from it. The first listing is the baseline and is not reported; after it,
 * inotify events mark folders dirty, two timers gather the marks, and a flush compares those
 * folders with their records and sends the differences. Where inotify cannot be used, a repeating
 * timer compares the whole tree, and the same timer looks for a root that has gone. The watcher
 * holds no locks, so its work belongs on one thread, which LibraryWatchThread supplies.
 */
#include "library_watcher.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <tuple>

#include "bridge/records.h"
#include "commands/audio_files.h"
#include "commands/audio_length.h"
#include "commands/path_text.h"
#include "commands/scanner.h"
#include "commands/text.h"

Q_LOGGING_CATEGORY(lcWatch, "tunova.library.watch")

namespace tunova::shell {

namespace {

using commands::pathJoin;
using commands::pathToText;

// Events that change what a folder holds. IN_MODIFY is left out: a copy
// writes thousands of times, and the write's end (IN_CLOSE_WRITE) is enough.
constexpr std::uint32_t kDirEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// "/a/b" gives "/a", "/a" gives "/", and a path without a slash gives an empty string.
std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Strictly below: a folder is not under itself. The separator test keeps "/music2/x" from counting
// as under "/music"; the test of the last character covers the root "/", where the slash is
// already part of `dir`.
bool isUnder(const std::string& path, const std::string& dir) {
    return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
           (path[dir.size()] == '/' || dir.back() == '/');
}

struct Entry {
    std::string name;
    bool dir = false;
    struct stat st {};
};

// The entries of a folder that the scan keeps: audio files (anything but a
// folder or a link with an audio name) and the folders it walks into.
bool listFolder(const std::string& dir, std::vector<Entry>& out) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    const int fd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        Entry entry;
        entry.name = name;
        // Asked relative to the open folder and without following links, so a link shows up as a
        // link and the next line can drop it. Following folder links could lead the walk round in
        // circles.
        if (::fstatat(fd, e->d_name, &entry.st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone since the listing
        if (S_ISLNK(entry.st.st_mode)) continue;
        entry.dir = S_ISDIR(entry.st.st_mode);
        const std::string display = commands::toUtf8Lossy(name);
        if (entry.dir ? commands::isSkippedDirectoryName(display) : !commands::isAudioFileName(display)) continue;
        out.push_back(std::move(entry));
    }
    ::closedir(d);
    return true;
}

// The length of a new or rewritten file; only regular files are opened, as
// in the scan.
double lengthOf(const std::string& path) {
    // The listing keeps anything with an audio name that is no folder or link, so a named pipe
    // called "x.mp3" can get here, and opening one could block the thread. Such a file gets the
    // length 0.
    struct stat st {};
    const bool regular = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    return regular ? commands::readAudioLength(path) : 0;
}

// The scan command's record of the file at `path`.
bridge::Json trackJson(const std::string& path, std::uint64_t size, double duration) {
    commands::ScannedTrack track;
    track.path = pathToText(path);
    track.name = commands::trackNameFromFileName(commands::toUtf8Lossy(nameOf(path)));
    track.size = size;
    track.duration = duration;
    return bridge::toJson(track);
}

}  // namespace

// The timers are children of the watcher, so moveToThread takes them along. The quiet and the
// maximum timer are single-shot and both end in flush; the poll timer repeats until stopped.
LibraryWatcher::LibraryWatcher(Options options, QObject* parent)
    : QObject(parent), m_options(options), m_quiet(new QTimer(this)), m_max(new QTimer(this)),
      m_poll(new QTimer(this)) {
    m_quiet->setSingleShot(true);
    m_max->setSingleShot(true);
    connect(m_quiet, &QTimer::timeout, this, &LibraryWatcher::flush);
    connect(m_max, &QTimer::timeout, this, &LibraryWatcher::flush);
    connect(m_poll, &QTimer::timeout, this, &LibraryWatcher::poll);
}

LibraryWatcher::~LibraryWatcher() { stop(); }

// Back to the state before any watch, with the options and the cache callback kept. It also clears
// the root, so a caller that still needs the root has to copy it first, as goMissing does.
void LibraryWatcher::stop() {
    m_quiet->stop();
    m_max->stop();
    m_poll->stop();
    // The notifier goes before the descriptor it listens on is closed.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0) ::close(m_fd);  // gives back every watch
    m_fd = -1;
    m_watches = 0;
    m_dirs.clear();
    m_byWatch.clear();
    m_dirty.clear();
    m_overflow = false;
    m_polling = false;
    m_missing = false;
    m_root.clear();
}

// Naming the same root again changes nothing, so the records survive; an empty path just ends the
// watching.
void LibraryWatcher::watch(const QString& rootText) {
    const std::string root = commands::pathFromText(rootText.toStdString());
    if (root == m_root && !root.empty()) return;
    stop();
    if (root.empty()) return;
    m_root = root;
    // Opened before the tree is walked, because takeIn adds the watches as it goes.
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        fallBackToPolling(std::strerror(errno));
    } else {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &LibraryWatcher::onReadable);
    }
    struct stat st {};
    if (::stat(m_root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        // An unplugged drive: looked for until it is back.
        m_missing = true;
        // Replaces the interval fallBackToPolling may have started just above. m_polling stays set
        // in that case, and poll returns to the normal interval once the folder is there.
        m_poll->start(m_options.missingPollMs);
        return;
    }
    // No batch: what is there now is what later comparisons start from.
    takeIn(m_root, nullptr);
}

// Drops the records without reporting the files as removed, so the page hears that the root is
// offline and not that its tracks were deleted.
void LibraryWatcher::goMissing() {
    const std::string root = m_root;
    stop();
    m_root = root;
    m_missing = true;
    // Watched afresh when it is back.
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        // Set directly, not through fallBackToPolling, which would start the timer at the
        // comparing interval while the folder still has to be looked for.
        m_polling = true;
    } else {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &LibraryWatcher::onReadable);
    }
    m_poll->start(m_options.missingPollMs);
    qCInfo(lcWatch).noquote() << "Library folder" << QString::fromStdString(pathToText(m_root))
                              << "is gone; looked for until it is back";
    bridge::Json j = bridge::Json::object();
    j["root"] = pathToText(m_root);
    emit offline(QString::fromStdString(j.dump()));
}

// Returning false leaves the folder without a watch but not without a record: takeIn lists it all
// the same. A watchLimit of 0 sets no limit of our own.
bool LibraryWatcher::addWatch(const std::string& dir, DirState& state) {
    if (m_polling || m_fd < 0) return false;
    if (m_options.watchLimit > 0 && m_watches >= m_options.watchLimit) {
        fallBackToPolling("the limit of watched folders is reached");
        return false;
    }
    const int wd = ::inotify_add_watch(m_fd, dir.c_str(), kDirEvents);
    if (wd < 0) {
        if (errno == ENOSPC)
            fallBackToPolling("the system's limit of watched folders (fs.inotify.max_user_watches) is reached");
        // Another failure (a folder gone, no access) leaves that one folder unwatched.
        return false;
    }
    // A folder moved within the library keeps its watch: the watch now
    // stands for the new path, and the old path's record lets go of it.
    const auto known = m_byWatch.find(wd);
    if (known != m_byWatch.end()) {
        const auto old = m_dirs.find(known->second);
        if (old != m_dirs.end() && old->second.wd == wd) old->second.wd = -1;
    } else {
        ++m_watches;
    }
    state.wd = wd;
    m_byWatch[wd] = dir;
    return true;
}

// Gives up all watches at once but keeps the file records, so the first polled comparison still
// finds what changed since they were taken. That comparison covers the whole tree, which is why
// the dirty marks can go.
void LibraryWatcher::fallBackToPolling(const char* why) {
    if (m_polling) return;
    m_polling = true;
    qCWarning(lcWatch).noquote() << "Library folder" << QString::fromStdString(pathToText(m_root))
                                 << "is not watched for changes:" << why << "- it is compared every"
                                 << m_options.pollMs / 1000.0 << "s instead";
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_watches = 0;
    m_byWatch.clear();
    // The numbers belonged to the closed descriptor and mean nothing now.
    for (auto& [path, state] : m_dirs) state.wd = -1;
    m_dirty.clear();
    m_quiet->stop();
    m_max->stop();
    m_poll->start(m_options.pollMs);
}

// Records a folder and everything below it, and reports the files as added when there is a batch.
void LibraryWatcher::takeIn(const std::string& dir, Batch* batch) {
    DirState& state = m_dirs[dir];
    // Watched before it is listed, so nothing written meanwhile is missed.
    addWatch(dir, state);
    std::vector<Entry> entries;
    // A folder that cannot be listed keeps an empty record. If a later comparison can read it, its
    // files turn up as added.
    if (!listFolder(dir, entries)) return;
    for (const Entry& e : entries) {
        const std::string path = pathJoin(dir, e.name);
        if (e.dir) {
            state.subdirs.insert(e.name);
            continue;
        }
        // Times are joined into nanoseconds: 2 s and 5 ns become 2000000005. compare builds the
        // same fields, so the two can be matched.
        const FileId id{std::uint64_t(e.st.st_size),
                        std::int64_t(e.st.st_mtim.tv_sec) * 1000000000 + e.st.st_mtim.tv_nsec,
                        std::uint64_t(e.st.st_dev), std::uint64_t(e.st.st_ino),
                        std::int64_t(e.st.st_ctim.tv_sec) * 1000000000 + e.st.st_ctim.tv_nsec};
        state.files[e.name] = id;
        if (batch) batch->added.push_back({path, id});
    }
    // Copied, as walking a subfolder adds to the map.
    const std::set<std::string> subdirs = state.subdirs;
    for (const std::string& sub : subdirs) takeIn(pathJoin(dir, sub), batch);
}

// Removes a folder's record and those of its subfolders, and reports each recorded file as
// removed. A path without a record is passed over.
void LibraryWatcher::forget(const std::string& dir, Batch& batch) {
    const auto it = m_dirs.find(dir);
    if (it == m_dirs.end()) return;
    DirState state = std::move(it->second);
    m_dirs.erase(it);
    // The watch is given back only if it still stands for this path; after a move it may already
    // serve the folder's new place.
    if (state.wd >= 0 && m_byWatch.count(state.wd) && m_byWatch[state.wd] == dir) {
        if (m_fd >= 0) ::inotify_rm_watch(m_fd, state.wd);
        m_byWatch.erase(state.wd);
        --m_watches;
    }
    for (const auto& [name, id] : state.files) batch.removed.push_back({pathJoin(dir, name), id});
    for (const std::string& sub : state.subdirs) forget(pathJoin(dir, sub), batch);
}

// Brings one folder's record up to date with the disk and adds the differences to the batch. New
// subfolders are walked in full either way; known ones are compared only when `deep` is set. A
// dirty folder forgotten earlier in the same flush has no record left and is skipped.
void LibraryWatcher::compare(const std::string& dir, bool deep, Batch& batch) {
    const auto it = m_dirs.find(dir);
    if (it == m_dirs.end()) return;
    std::vector<Entry> entries;
    if (!listFolder(dir, entries)) {
        // The folder itself is gone (its parent's listing drops it too).
        if (dir != m_root) forget(dir, batch);
        return;
    }
    DirState& state = it->second;
    std::map<std::string, FileId> files;
    std::set<std::string> subdirs;
    for (const Entry& e : entries) {
        if (e.dir) {
            subdirs.insert(e.name);
            continue;
        }
        const std::string path = pathJoin(dir, e.name);
        const FileId id{std::uint64_t(e.st.st_size),
                        std::int64_t(e.st.st_mtim.tv_sec) * 1000000000 + e.st.st_mtim.tv_nsec,
                        std::uint64_t(e.st.st_dev), std::uint64_t(e.st.st_ino),
                        std::int64_t(e.st.st_ctim.tv_sec) * 1000000000 + e.st.st_ctim.tv_nsec};
        files[e.name] = id;
        // A file under a known name but with another inode counts as changed, as when a program
        // writes a temporary file and renames it over the old one.
        const auto known = state.files.find(e.name);
        if (known == state.files.end())
            batch.added.push_back({path, id});
        else if (!known->second.sameContent(id) || known->second.ino != id.ino)
            batch.changed.push_back({path, id});
    }
    for (const auto& [name, id] : state.files)
        if (!files.count(name)) batch.removed.push_back({pathJoin(dir, name), id});
    const std::set<std::string> before = std::move(state.subdirs);
    state.files = std::move(files);
    state.subdirs = subdirs;
    // `state` may move as folders come and go below.
    for (const std::string& sub : before)
        if (!subdirs.count(sub)) forget(pathJoin(dir, sub), batch);
    // Vanished subfolders were forgotten first, so a folder renamed from "a" to "b" has given its
    // files as removed and now gives them as added. send pairs the two into renames.
    for (const std::string& sub : subdirs) {
        const std::string path = pathJoin(dir, sub);
        if (!before.count(sub) || !m_dirs.count(path))
            takeIn(path, &batch);
        else if (deep)
            compare(path, true, batch);
    }
}

// Only notes which folders to look at; the disk is read later, in flush. As the dirty folders are
// a set, a thousand events in one folder cost one comparison.
void LibraryWatcher::onReadable() {
    // Aligned because the events are read in place through a cast pointer.
    alignas(inotify_event) char buffer[64 * 1024];
    bool any = false;
    while (m_fd >= 0) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        // The descriptor does not block, so an empty queue ends the loop here with an error
        // return.
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events vary in size: a 16-byte header with a 16-byte padded name moves on by 32.
            at += ssize_t(sizeof(inotify_event) + event->len);
            // Tested before the watch lookup, since this event belongs to no folder. Events were
            // lost, so flush has to compare the whole tree.
            if (event->mask & IN_Q_OVERFLOW) {
                m_overflow = true;
                any = true;
                continue;
            }
            const auto watched = m_byWatch.find(event->wd);
            // Events still queued for a watch that forget has given back end up here.
            if (watched == m_byWatch.end()) continue;
            if (event->mask & IN_IGNORED) {
                // The folder is gone; its parent's events tell the rest.
                const auto dir = m_dirs.find(watched->second);
                if (dir != m_dirs.end() && dir->second.wd == event->wd) dir->second.wd = -1;
                m_byWatch.erase(watched);
                --m_watches;
                continue;
            }
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                // The parent lists it no more; the root itself is compared with nothing.
                if (watched->second != m_root) m_dirty.insert(parentOf(watched->second));
            } else {
                m_dirty.insert(watched->second);
            }
            // Set even if no folder was marked: when the root itself is deleted, this is what
            // brings flush to find it gone.
            any = true;
        }
    }
    if (any) eventArrived();
}

// The quiet timer starts over with each arrival, the maximum timer does not. With 1000 ms of quiet
// and a maximum of 10000 ms, events every 500 ms would hold off the first for good, and the second
// flushes 10 s after the first event.
void LibraryWatcher::eventArrived() {
    if (!m_max->isActive()) m_max->start(m_options.maxDelayMs);
    m_quiet->start(m_options.quietMs);
}

// The dirty set is taken out before the loop, because a comparison can reach the watch limit and
// fallBackToPolling then clears m_dirty.
void LibraryWatcher::flush() {
    m_quiet->stop();
    m_max->stop();
    if (m_root.empty()) return;
    struct stat st {};
    if (::stat(m_root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        // Its files are not gone: the folder cannot be reached.
        goMissing();
        return;
    }
    Batch batch;
    if (m_overflow) {
        m_overflow = false;
        m_dirty.clear();
        compare(m_root, true, batch);
    } else {
        // A folder under another one that is compared is reached from it only
        // when new; compared on its own otherwise.
        for (const std::string& dir : std::exchange(m_dirty, {})) compare(dir, false, batch);
    }
    send(batch);
}

// Serves two states with one timer: looking for a missing root, and comparing the whole tree when
// there are no watches.
void LibraryWatcher::poll() {
    if (m_root.empty()) return;
    if (m_missing) {
        struct stat st {};
        if (::stat(m_root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
        // Back: the page scans it afresh, and it is watched from now on.
        const QString root = QString::fromStdString(pathToText(m_root));
        m_missing = false;
        if (m_polling)
            m_poll->start(m_options.pollMs);
        else
            m_poll->stop();
        // Comes after the timer is set: the walk may itself run out of watches and start the timer
        // for polling, and a stop afterwards would end that. It also precedes the signal, so
        // changes made during the page's scan are noticed.
        takeIn(m_root, nullptr);
        bridge::Json j = bridge::Json::object();
        j["root"] = pathToText(m_root);
        emit online(QString::fromStdString(j.dump()));
        return;
    }
    struct stat st {};
    if (::stat(m_root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        goMissing();
        return;
    }
    Batch batch;
    compare(m_root, true, batch);
    send(batch);
}

// Turns a batch into one message, pairing removed and added files into renames on the way. An
// empty batch sends nothing and leaves the cache alone.
void LibraryWatcher::send(Batch& batch) {
    if (batch.added.empty() && batch.removed.empty() && batch.changed.empty()) return;
    // The folders from below the root down to the one holding `path`.
    const auto foldersOf = [this](const std::string& path) {
        bridge::Json folders = bridge::Json::array();
        std::vector<std::string> chain;
        // For root "/m" and "/m/a/b/x.mp3" this collects "/m/a/b" and "/m/a" and stops at "/m",
        // which is not under itself; reversed, the list reads a, b. A file directly in the root
        // gets an empty list.
        for (std::string dir = parentOf(path); isUnder(dir, m_root); dir = parentOf(dir)) chain.push_back(dir);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            bridge::Json f = bridge::Json::object();
            f["name"] = commands::toUtf8Lossy(nameOf(*it));
            f["path"] = pathToText(*it);
            folders.push_back(std::move(f));
        }
        return folders;
    };
    // A file gone from one path and found at another is the same file when
    // the device, inode, size and modification time all agree.
    using Key = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::int64_t>;
    // Hard links share all four values, so a key can hold several removed files. The change time
    // (ctime) is left out because a rename can alter it.
    std::map<Key, std::vector<std::size_t>> goneByKey;
    for (std::size_t i = 0; i < batch.removed.size(); ++i) {
        const FileId& id = batch.removed[i].id;
        goneByKey[Key{id.dev, id.ino, id.size, id.mtimeNs}].push_back(i);
    }
    std::vector<bool> renamedAway(batch.removed.size(), false);
    // What the scan cache learns: the lengths read, and the paths gone.
    commands::ScanChanges cacheChanges;
    // Reads the length from the file and notes it for the cache in the same step, so what the page
    // is told and what the cache learns agree.
    const auto measured = [&cacheChanges](const Found& f) {
        const double duration = lengthOf(f.path);
        cacheChanges.fresh.emplace_back(
            f.path, commands::KnownLength{commands::FileStamp{f.id.size, f.id.mtimeNs, f.id.ctimeNs}, duration});
        return duration;
    };
    bridge::Json addedList = bridge::Json::array(), renamedList = bridge::Json::array(),
                 removedList = bridge::Json::array(), changedList = bridge::Json::array();
    for (const Found& f : batch.added) {
        bridge::Json item = bridge::Json::object();
        const auto match = goneByKey.find(Key{f.id.dev, f.id.ino, f.id.size, f.id.mtimeNs});
        if (match != goneByKey.end() && !match->second.empty()) {
            const std::size_t from = match->second.back();
            // Each removed file is used for one rename at most; a further added file with the same
            // key is reported as added.
            match->second.pop_back();
            renamedAway[from] = true;
            item["from"] = pathToText(batch.removed[from].path);
        }
        item["track"] = trackJson(f.path, f.id.size, measured(f));
        item["folders"] = foldersOf(f.path);
        (item.contains("from") ? renamedList : addedList).push_back(std::move(item));
    }
    for (std::size_t i = 0; i < batch.removed.size(); ++i) {
        // The old path of a renamed file leaves the cache too, though the page does not see it
        // among the removed.
        cacheChanges.gone.push_back(batch.removed[i].path);
        if (!renamedAway[i]) removedList.push_back(pathToText(batch.removed[i].path));
    }
    for (const Found& f : batch.changed) changedList.push_back(trackJson(f.path, f.id.size, measured(f)));
    // Called directly, so the callback runs on the watcher's thread and must be fit for that.
    if (m_cacheUpdate) m_cacheUpdate(m_root, std::move(cacheChanges));
    bridge::Json delta = bridge::Json::object();
    delta["root"] = pathToText(m_root);
    delta["added"] = std::move(addedList);
    delta["removed"] = std::move(removedList);
    delta["changed"] = std::move(changedList);
    delta["renamed"] = std::move(renamedList);
    // Bytes that are not valid UTF-8 are replaced; the default handling would throw.
    emit changed(QString::fromStdString(delta.dump(-1, ' ', false, bridge::Json::error_handler_t::replace)));
}

// The watcher is made without a parent, as an object with one cannot be moved to another thread.
// The callback is set and the signals are connected before the thread starts.
LibraryWatchThread::LibraryWatchThread(LibraryWatcher::CacheUpdate cacheUpdate, QObject* parent)
    : QObject(parent), m_thread(new QThread(this)), m_watcher(new LibraryWatcher) {
    m_watcher->setCacheUpdate(std::move(cacheUpdate));
    m_thread->setObjectName(QStringLiteral("tunova-library-watch"));
    m_watcher->moveToThread(m_thread);
    // Deletes the watcher on its own thread as that thread ends, which is where its timers and
    // notifier have to be stopped.
    connect(m_thread, &QThread::finished, m_watcher, &QObject::deleteLater);
    connect(m_watcher, &LibraryWatcher::changed, this, &LibraryWatchThread::changed);
    connect(m_watcher, &LibraryWatcher::online, this, &LibraryWatchThread::online);
    connect(m_watcher, &LibraryWatcher::offline, this, &LibraryWatchThread::offline);
    m_thread->start();
}

// Waits for a walk or comparison in progress to finish, so this can take a while on a large
// library.
LibraryWatchThread::~LibraryWatchThread() {
    m_thread->quit();
    m_thread->wait();
}

// Returns at once. The work is queued to the watcher's thread, where the notifier must be made and
// the timers started; several calls are carried out in order.
void LibraryWatchThread::watch(const QString& rootText) {
    QMetaObject::invokeMethod(
        m_watcher, [w = m_watcher, rootText] { w->watch(rootText); }, Qt::QueuedConnection);
}

}  // namespace tunova::shell

#include "host_object.h"

#include "addresses.h"
#include "answer_store.h"
#include "bridge/dispatch.h"
#include "commands/grants.h"
#include "commands/library_cache.h"
#include "commands/page_store.h"
#include "commands/path_text.h"
#include "dialog_filters.h"
#include "library_watcher.h"
#include "local_paths.h"
#include "stream_address.h"
#include "window_control.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <mutex>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <utility>

Q_LOGGING_CATEGORY(lcHost, "tunova.host")

namespace tunova::shell {

namespace {

QJsonObject parseObject(const QString& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    return document.isObject() ? document.object() : QJsonObject{};
}

QString jsonString(const QString& value) {
    // A one-element array is the simplest way to get Qt to escape a string.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Progress of one scan, reported from whatever thread the scanner uses and
// passed on at most ten times a second.
struct ProgressThrottle {
    std::mutex mutex;
    QElapsedTimer sinceLast;
    bridge::ScanProgress latest;
    bridge::ScanProgress sent;
    bool anySent = false;
};

// After the commands that go through a whole library (the scan, the tag
// batches), most of what they allocated, on this thread and on the threads
// they started, is free again; glibc keeps it in its arenas unless asked to
// give it back.
void releaseFreeMemory(const std::string& command) {
#if defined(__GLIBC__)
    if (command == "scan_directory_native" || command == "parse_metadata_batch") ::malloc_trim(0);
#else
    (void)command;
#endif
}

QString progressJson(const bridge::ScanProgress& p) {
    return QStringLiteral("{\"filesSeen\":%1,\"tracksFound\":%2}").arg(p.filesSeen).arg(p.tracksFound);
}

// A monotonic clock for the rate limits, in milliseconds.
std::int64_t nowMs() {
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

// The page's message boxes (GUI thread only): whether one is open, and how
// many were opened lately.
struct PageBoxes {
    bool open = false;
    RateLimit opened{5, 60'000};
};
PageBoxes& pageBoxes() {
    static PageBoxes boxes;
    return boxes;
}

// The page's path text as the system's bytes (see commands/path_text.h).
std::string nativeOf(const QString& pathText) {
    auto native = commands::nativePathFromText(pathText.toStdString());
    return native ? std::move(*native) : std::string();
}

// The library flag and folder of a scan request, when it is the library's scan.
std::optional<std::string> libraryScanFolder(const std::string& command, const QString& argsJson) {
    if (command != "scan_directory_native") return std::nullopt;
    const QJsonObject args = parseObject(argsJson);
    if (!args.value(QStringLiteral("library")).toBool()) return std::nullopt;
    const QJsonValue dir = args.value(QStringLiteral("dirPath"));
    if (!dir.isString()) return std::nullopt;
    return dir.toString().toStdString();
}

}  // namespace

bool showPageMessageBox(QWidget* parent, const QString& text, const QString& title, const QString& kind) {
    PageBoxes& boxes = pageBoxes();
    if (boxes.open || !boxes.opened.admit(nowMs())) {
        qCWarning(lcHost).noquote() << "message box not shown (one is open, or too many lately):" << text.left(200);
        return false;
    }
    boxes.open = true;
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QObject::destroyed, [] { pageBoxes().open = false; });
    box->setWindowTitle(title.isEmpty() ? QStringLiteral("Tunova Desktop") : title);
    box->setText(text);
    box->setIcon(kind == QLatin1String("error")     ? QMessageBox::Critical
                 : kind == QLatin1String("warning") ? QMessageBox::Warning
                                                    : QMessageBox::Information);
    box->setStandardButtons(QMessageBox::Ok);
    // Non-modal and shown without exec(): the page's script carries on.
    box->setModal(false);
    box->show();
    return true;
}

HostObject::HostObject(QWidget* dialogParent, WindowControl* window, std::shared_ptr<commands::Grants> grants,
                       QObject* parent)
    : QObject(parent), m_dialogParent(dialogParent), m_grants(std::move(grants)), m_window(window),
      m_thread(new QThread), m_worker(new QObject),
      m_cacheFile(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/library.sqlite3")),
      m_storeThread(new QThread), m_storeWorker(new QObject),
      m_pageStore(std::make_unique<commands::PageStore>(
          QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                            QStringLiteral("/page-store.sqlite3"))
              .toStdString())),
      m_libraryWatch(new LibraryWatchThread(
          // The cache is the command thread's: what the watcher saw is recorded there, after any command before it.
          [this](const std::string& root, commands::ScanChanges changes) {
              QMetaObject::invokeMethod(
                  m_worker,
                  [this, root, changes = std::move(changes)] {
                      commands::LibraryCache* c = cache();
                      if (c->usable()) c->recordScan(c->lengthsUnder(root), changes);
                  },
                  Qt::QueuedConnection);
          },
          this)) {
    connect(m_libraryWatch, &LibraryWatchThread::changed, this,
            [this](const QString& json) { emitEvent(QStringLiteral("library-changed"), json); });
    connect(m_libraryWatch, &LibraryWatchThread::online, this,
            [this](const QString& json) { emitEvent(QStringLiteral("library-online"), json); });
    connect(m_libraryWatch, &LibraryWatchThread::offline, this,
            [this](const QString& json) { emitEvent(QStringLiteral("library-offline"), json); });
    m_thread->setObjectName(QStringLiteral("tunova-commands"));
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
    m_storeThread->setObjectName(QStringLiteral("tunova-records"));
    m_storeWorker->moveToThread(m_storeThread);
    connect(m_storeThread, &QThread::finished, m_storeWorker, &QObject::deleteLater);
    m_storeThread->start();
    // Folders whoever starts the player hands over for the whole run.
    for (const QString& folder :
         qEnvironmentVariable("TUNOVA_GRANTED_FOLDERS").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        m_grants->grant(QFile::encodeName(folder).toStdString(), commands::Grants::Kind::Tree);
    restoreLibraryGrant();
}

HostObject::~HostObject() { shutdown(); }

QString HostObject::libraryRecordFile() const {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/library-folder");
}

void HostObject::restoreLibraryGrant() {
    QFile record(libraryRecordFile());
    if (record.open(QIODevice::ReadOnly)) {
        const QString path = QString::fromUtf8(record.readAll());
        if (!path.isEmpty()) m_grants->grant(nativeOf(path), commands::Grants::Kind::Folder);
        return;
    }
    // No record yet: the first run that keeps grants takes the library path
    // the page's records held from the runs before, once, and keeps it (or
    // that there was none), so later changes to those records count for
    // nothing. It runs on the records' thread before any of the page's calls.
    QMetaObject::invokeMethod(
        m_storeWorker,
        [this] {
            const bridge::Outcome outcome = bridge::dispatch("page_store_load", "{}", {}, nullptr, m_pageStore.get());
            if (!outcome.ok) return;
            const QJsonObject records = parseObject(QString::fromStdString(outcome.text));
            const QString path = records.value(QStringLiteral("tunova-library-path")).toString();
            if (!path.isEmpty()) m_grants->grant(nativeOf(path), commands::Grants::Kind::Folder);
            keepLibraryFolder(path.toStdString());
        },
        Qt::QueuedConnection);
}

void HostObject::keepLibraryFolder(const std::string& pathText) {
    const QString file = libraryRecordFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile record(file);
    if (!record.open(QIODevice::WriteOnly) ||
        record.write(pathText.data(), qint64(pathText.size())) != qint64(pathText.size()) || !record.commit())
        qCWarning(lcHost) << "the library folder was not kept at" << file;
}

void HostObject::grantHandedOver(const QStringList& paths) {
    for (const QString& path : paths) {
        if (streamAddress(path)) continue;
        const QFileInfo info(path);
        m_grants->grant(QFile::encodeName(info.absoluteFilePath()).toStdString(),
                        info.isDir() ? commands::Grants::Kind::Folder : commands::Grants::Kind::File);
    }
}

void HostObject::filesDropped(const QStringList& paths) {
    grantHandedOver(paths);
    emitEvent(QStringLiteral("files-dropped"),
              QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Compact)));
}

bool HostObject::admitLink() {
    if (m_links.admit(nowMs())) return true;
    qCWarning(lcHost) << "link not opened: too many links lately";
    return false;
}

bool HostObject::writePageRecordsNow(const QString& argsJson) {
    if (!m_storeThread) return false;
    bool ok = false;
    QMetaObject::invokeMethod(
        m_storeWorker,
        [this, &ok, args = argsJson.toStdString()] {
            const bridge::Outcome outcome = bridge::dispatch("page_store_write", args, {}, nullptr, m_pageStore.get());
            if (!outcome.ok) qCWarning(lcHost) << "the page's last changes were not kept:" << outcome.text.c_str();
            ok = outcome.ok;
        },
        Qt::BlockingQueuedConnection);
    return ok;
}

bool HostObject::shutdown() {
    // The watcher hands work to the command thread: it stops first.
    delete std::exchange(m_libraryWatch, nullptr);
    if (m_storeThread) {
        // The writes asked for so far run first (in order, before this empty
        // call returns); a write is short, so this is waited for.
        QMetaObject::invokeMethod(
            m_storeWorker, [] {}, Qt::BlockingQueuedConnection);
        m_storeThread->quit();
        m_storeThread->wait();
        delete m_storeThread;
        m_storeThread = nullptr;
    }
    if (!m_thread) return true;
    m_thread->quit();
    if (!m_thread->wait(3000)) {
        // A command is still running (a scan of a huge tree). Leave the thread
        // and its worker alone; the process is about to end.
        qCWarning(lcHost) << "a command was still running at exit";
        m_thread = nullptr;
        // The command may be using the cache: it goes with the process.
        (void)m_cache.release();
        return false;
    }
    delete m_thread;
    m_thread = nullptr;
    return true;
}

void HostObject::emitEvent(const QString& name, const QString& payloadJson) { emit hostEvent(name, payloadJson); }

void HostObject::openPaths(const QStringList& paths) {
    if (paths.isEmpty()) return;
    grantHandedOver(paths);
    if (!m_pageReadyToOpen) {
        m_heldOpens.append(paths);
        return;
    }
    QJsonArray items;
    for (const QString& path : paths) {
        // A stream's address is never looked up on disk.
        // Paths are path texts: the folder is looked up by its system bytes.
        const auto status = streamAddress(path) ? std::nullopt : statusOfPathText(path);
        const bool folder = status && status->kind == commands::platform::FileKind::Directory;
        items.append(QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("folder"), folder}});
    }
    emitEvent(QStringLiteral("open-files"), QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact)));
}

void HostObject::readyToOpen() {
    m_pageReadyToOpen = true;
    for (const QStringList& paths : std::exchange(m_heldOpens, {})) openPaths(paths);
}

commands::LibraryCache* HostObject::cache() {
    if (!m_cache) {
        m_cache = std::make_unique<commands::LibraryCache>(QFile::encodeName(m_cacheFile).toStdString());
        if (!m_cache->usable())
            qCWarning(lcHost) << "no library cache at" << m_cacheFile << "- every scan reads every file";
    }
    return m_cache.get();
}

void HostObject::invoke(int id, const QString& command, const QString& argsJson) {
    if (!m_thread) return;
    if (command == QLatin1String("open_external_url") && !admitLink()) {
        replyError(id, QStringLiteral("Refused to open the address: too many links lately"));
        return;
    }
    if (command == QLatin1String("watch_library")) {
        // The library's folder from now on (empty: none); answered at once.
        // Only a folder the page may scan is watched: its changes name its files.
        const QString path = parseObject(argsJson).value(QStringLiteral("path")).toString();
        if (!path.isEmpty() && !m_grants->mayScan(nativeOf(path))) {
            emit replied(id, false, QString::fromUtf8(commands::errors::kNotGranted),
                         QString::fromUtf8(commands::codes::kNotGranted));
            return;
        }
        if (m_libraryWatch) m_libraryWatch->watch(path);
        replyOk(id, QStringLiteral("null"));
        return;
    }
    if (command.startsWith(QLatin1String("page_store_"))) {
        if (!m_storeThread) return;
        QMetaObject::invokeMethod(
            m_storeWorker,
            [this, id, command = command.toStdString(), args = argsJson.toStdString()] {
                const bridge::Outcome outcome = bridge::dispatch(command, args, {}, nullptr, m_pageStore.get());
                answer(id, outcome.ok, outcome.text, outcome.code);
            },
            Qt::QueuedConnection);
        return;
    }
    const std::string commandName = command.toStdString();
    auto libraryFolder = libraryScanFolder(commandName, argsJson);
    QMetaObject::invokeMethod(
        m_worker,
        [this, id, command = commandName, args = argsJson.toStdString(), libraryFolder = std::move(libraryFolder)] {
            auto throttle = std::make_shared<ProgressThrottle>();
            bridge::ProgressFn progress;
            if (command == "scan_directory_native") {
                progress = [this, throttle](const bridge::ScanProgress& p) {
                    std::lock_guard lock(throttle->mutex);
                    throttle->latest = p;
                    if (throttle->anySent && throttle->sinceLast.elapsed() < 100) return;
                    throttle->sinceLast.start();
                    throttle->anySent = true;
                    throttle->sent = p;
                    const QString payload = progressJson(p);
                    QMetaObject::invokeMethod(
                        this, [this, payload] { emit hostEvent(QStringLiteral("scan-progress"), payload); },
                        Qt::QueuedConnection);
                };
            }
            const bridge::Outcome outcome = bridge::dispatch(command, args, progress, cache(), nullptr, m_grants.get());
            // The library's folder, scanned because it was granted, is kept
            // for the next start.
            if (outcome.ok && libraryFolder) keepLibraryFolder(*libraryFolder);
            {
                // The last counts, so the page's overlay ends on the real totals.
                std::lock_guard lock(throttle->mutex);
                if (throttle->anySent && (throttle->latest.filesSeen != throttle->sent.filesSeen ||
                                          throttle->latest.tracksFound != throttle->sent.tracksFound)) {
                    const QString payload = progressJson(throttle->latest);
                    QMetaObject::invokeMethod(
                        this, [this, payload] { emit hostEvent(QStringLiteral("scan-progress"), payload); },
                        Qt::QueuedConnection);
                }
            }
            answer(id, outcome.ok, outcome.text, outcome.code);
            releaseFreeMemory(command);
        },
        Qt::QueuedConnection);
}

void HostObject::answer(int id, bool ok, const std::string& text, const std::string& code) {
    if (ok && m_answers && qsizetype(text.size()) >= AnswerStore::kMinimumBytes) {
        const QString address =
            answerAddress(m_answers->put(QByteArray(text.data(), qsizetype(text.size())))).toString();
        QMetaObject::invokeMethod(
            this, [this, id, address] { emit answeredAt(id, address); }, Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, id, ok, text = QString::fromStdString(text), code = QString::fromStdString(code)] {
            emit replied(id, ok, text, code);
        },
        Qt::QueuedConnection);
}

void HostObject::openExternal(const QUrl& url) {
    if (!m_thread || !admitLink()) return;
    const std::string args = QJsonDocument(QJsonObject{{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}})
                                 .toJson(QJsonDocument::Compact)
                                 .toStdString();
    QMetaObject::invokeMethod(
        m_worker,
        [args] {
            const bridge::Outcome outcome = bridge::dispatch("open_external_url", args);
            if (!outcome.ok) qCWarning(lcHost) << "link not opened:" << QString::fromStdString(outcome.text);
        },
        Qt::QueuedConnection);
}

void HostObject::openFolderDialog(int id, const QString& optionsJson) {
    runDialog(id, DialogKind::Folder, parseObject(optionsJson));
}

void HostObject::openFileDialog(int id, const QString& optionsJson) {
    runDialog(id, DialogKind::Open, parseObject(optionsJson));
}

void HostObject::saveFileDialog(int id, const QString& optionsJson) {
    runDialog(id, DialogKind::Save, parseObject(optionsJson));
}

void HostObject::runDialog(int id, DialogKind kind, const QJsonObject& options) {
    if (m_dialogOpen) {
        qCWarning(lcHost) << "a file dialog is open already: another one is not shown";
        replyOk(id, QStringLiteral("null"));
        return;
    }
    const QString title = options.value(QStringLiteral("title")).toString();
    const QString defaultPath = options.value(QStringLiteral("defaultPath")).toString();
    const QString suggested = options.value(QStringLiteral("suggestedName")).toString();

    auto* dialog = new QFileDialog(m_dialogParent, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    switch (kind) {
    case DialogKind::Folder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    case DialogKind::Open:
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case DialogKind::Save:
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        break;
    }
    const QString filters = dialogFilterString(options.value(QStringLiteral("filters")));
    if (kind != DialogKind::Folder && !filters.isEmpty()) dialog->setNameFilter(filters);
    // A name typed without an extension gets the filter's, as users expect.
    if (kind == DialogKind::Save) {
        dialog->setDefaultSuffix(firstFilterExtension(options.value(QStringLiteral("filters"))));
        // With several formats on offer (a playlist as JSON or M3U), the
        // suffix follows the filter the user picks, and so does a name that
        // ends in another offered format's extension.
        connect(dialog, &QFileDialog::filterSelected, dialog,
                [dialog, offered = options.value(QStringLiteral("filters"))](const QString& filter) {
                    dialog->setDefaultSuffix(nameFilterExtension(filter));
                    const QStringList typed = dialog->selectedFiles();
                    if (typed.isEmpty()) return;
                    const QString name = QFileInfo(typed.front()).fileName();
                    const QString renamed = fileNameForFilter(name, offered, filter);
                    if (renamed != name) dialog->selectFile(renamed);
                });
    }

    // The default path may name a folder to start in, or a file to preselect.
    if (!defaultPath.isEmpty()) {
        const QFileInfo info(defaultPath);
        if (info.isDir())
            dialog->setDirectory(defaultPath);
        else {
            dialog->setDirectory(info.absolutePath());
            if (kind != DialogKind::Folder) dialog->selectFile(info.fileName());
        }
    } else {
        dialog->setDirectory(QDir::homePath());
    }
    // The suggested name is only a file name: a path in it is not followed.
    if (kind == DialogKind::Save && !suggested.isEmpty()) dialog->selectFile(QFileInfo(suggested).fileName());

    QPointer<HostObject> self(this);
    connect(dialog, &QFileDialog::finished, dialog, [self, dialog, id, kind](int result) {
        if (!self) return;
        self->m_dialogOpen = false;
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty()) {
            // What the user chose here is handed over, for what the dialog was for.
            const std::string native = QFile::encodeName(chosen.front()).toStdString();
            self->m_grants->grant(native, kind == DialogKind::Folder ? commands::Grants::Kind::Folder
                                          : kind == DialogKind::Open ? commands::Grants::Kind::File
                                                                     : commands::Grants::Kind::Save);
            self->replyOk(id, jsonString(QDir::toNativeSeparators(chosen.front())));
        } else {
            self->replyOk(id, QStringLiteral("null"));
        }
    });
    m_dialogOpen = true;
    dialog->open();
}

void HostObject::message(int id, const QString& text, const QString& optionsJson) {
    const QJsonObject options = parseObject(optionsJson);
    showPageMessageBox(m_dialogParent, text, options.value(QStringLiteral("title")).toString(),
                       options.value(QStringLiteral("kind")).toString());
    replyOk(id, QStringLiteral("null"));
}

void HostObject::reportPlayerState(const QString& stateJson) { emit playerStateReported(stateJson); }

void HostObject::windowRequest(int id, const QString& action, const QString& argsJson) {
    const QJsonObject args = parseObject(argsJson);
    QString error;
    if (action == QLatin1String("setSize")) {
        const QJsonValue width = args.value(QStringLiteral("width"));
        const QJsonValue height = args.value(QStringLiteral("height"));
        if (!width.isDouble() || !height.isDouble())
            error = QStringLiteral("Window size needs numeric width and height");
        else
            error = m_window->setSize(qRound(width.toDouble()), qRound(height.toDouble()));
    } else if (action == QLatin1String("setAlwaysOnTop")) {
        const QJsonValue onTop = args.value(QStringLiteral("onTop"));
        if (!onTop.isBool())
            error = QStringLiteral("Always-on-top needs a boolean");
        else
            error = m_window->setAlwaysOnTop(onTop.toBool());
    } else if (action == QLatin1String("setMiniPlayer")) {
        const QJsonValue mini = args.value(QStringLiteral("mini"));
        if (!mini.isBool())
            error = QStringLiteral("The mini-player switch needs a boolean");
        else
            error = m_window->setMiniPlayer(mini.toBool());
    } else {
        error = QStringLiteral("Window request not allowed: %1").arg(action);
    }
    if (error.isEmpty())
        replyOk(id, QStringLiteral("null"));
    else
        replyError(id, error);
}

}  // namespace tunova::shell

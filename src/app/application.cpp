#include "application.h"

#include "main_window.h"
#include "quit_signals.h"
#include "rendering.h"
#include "tray.h"

#include "commands/atomic_file.h"
#include "commands/grants.h"
#include "shell/addresses.h"
#include "shell/answer_store.h"
#include "shell/color_scheme.h"
#include "shell/command_line.h"
#include "shell/cover_file.h"
#include "shell/host_object.h"
#include "shell/media_pins.h"
#include "shell/mpris.h"
#include "shell/scheme_handler.h"
#include "shell/single_instance.h"
#include "shell/web_page.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcApp, "tunova.app")

namespace tunova::app {

void prepareProcess() {
    // Chromium refuses to run its sandbox as root; only then is it turned off.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The web engine shares its OpenGL contexts with Qt's; without OpenGL there are none to share.
    if (!prepareRendering()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setApplicationName(QStringLiteral("tunova-desktop"));
    QCoreApplication::setApplicationVersion(shell::programVersion());
    QCoreApplication::setOrganizationDomain(QStringLiteral("tunova.app"));
    shell::registerAppScheme();
}

namespace {

[[noreturn]] void fatal(const char* what) {
    std::fprintf(stderr, "tunova-desktop: %s\n", what);
    std::exit(1);
}

QWebEngineScript webChannelScript() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) fatal("the WebChannel client script is missing");
    QWebEngineScript script;
    script.setName(QStringLiteral("qwebchannel"));
    script.setSourceCode(QString::fromUtf8(file.readAll()));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

// Ends the event loop once the page has handed over what it has not yet
// stored. The page is told through a window event run as script: its
// listeners run synchronously (queue changes that wait a moment are issued
// then), and the script's answer is the page's records not yet on disk (a
// "page_store_write" argument object, or null), written here before the
// loop ends. A page that does not answer (a hung or crashed renderer) is not
// waited for beyond a short grace period.
void quitAfterPageFlush(QWebEnginePage* page, shell::HostObject* host) {
    static bool quitting = false;
    if (quitting) return;
    quitting = true;
    constexpr int kGraceMs = 2000;
    QTimer::singleShot(kGraceMs, qApp, [] { QCoreApplication::exit(0); });
    page->runJavaScript(QStringLiteral("window.dispatchEvent(new Event('tunova-before-quit'));"
                                       "typeof window.__tunovaUnsavedRecords === 'function' ? "
                                       "window.__tunovaUnsavedRecords() : null"),
                        [host](const QVariant& unsaved) {
                            if (unsaved.typeId() == QMetaType::QString && !unsaved.toString().isEmpty())
                                host->writePageRecordsNow(unsaved.toString());
                            QCoreApplication::exit(0);
                        });
}

}  // namespace

int run(const QStringList& startPaths, int handOffExitCode) {
    // Before the first web engine object: the engine reads its switches then.
    chooseRenderingPath();

    // One process per profile: the web profile's storage below lives in this
    // folder, and two engines writing it would lose each other's changes.
    // A later start hands its files to the running player and ends.
    auto instance =
        std::make_unique<shell::SingleInstance>(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                                                QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    switch (instance->claim()) {
    case shell::SingleInstance::Claim::Primary:
        break;
    case shell::SingleInstance::Claim::Secondary:
        if (instance->handOff(startPaths)) return handOffExitCode;
        std::fprintf(stderr, "tunova-desktop: %s\n", qPrintable(instance->error()));
        return 1;
    case shell::SingleInstance::Claim::Failed:
        std::fprintf(stderr, "tunova-desktop: %s\n", qPrintable(instance->error()));
        return 1;
    }

    // The name of the installed desktop entry, so the desktop finds the icon
    // and the name of the window's application.
    QApplication::setDesktopFileName(QStringLiteral("tunova-desktop"));
    QApplication::setQuitOnLastWindowClosed(false);

    QIcon icon;
    for (int size : {16, 32, 64, 128, 256}) icon.addFile(QStringLiteral(":/icons/tunova-%1.png").arg(size));
    if (icon.isNull() || icon.availableSizes().isEmpty()) fatal("the application icon is missing");
    QApplication::setWindowIcon(icon);

    // A named profile keeps local storage between runs, under the user's data
    // folder (~/.local/share/tunova-desktop/QtWebEngine/tunova-desktop).
    auto* profile = new QWebEngineProfile(QStringLiteral("tunova-desktop"));
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    // A file the commands replace (a tag write) keeps its present content for
    // the media addresses part-way through it, so a playing track plays on.
    shell::MediaPins pins;
    commands::setReplaceObserver(
        [&pins](const std::string& path) { pins.pinBeforeReplace(QByteArray::fromStdString(path)); });
    auto answers = std::make_shared<shell::AnswerStore>();
    // What the user hands to the player, shared by the commands and the scheme.
    auto grants = std::make_shared<commands::Grants>();
    auto* scheme = new shell::SchemeHandler(profile, &pins, answers, grants);
    profile->installUrlSchemeHandler(shell::kScheme, scheme);
    profile->scripts()->insert(webChannelScript());

    auto* window = new MainWindow;
    auto* page = new shell::WebPage(profile, window->view());
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, true);
    window->view()->setPage(page);

    auto* host = new shell::HostObject(window, window, grants);
    host->setAnswerStore(answers);
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("host"), host);
    page->setWebChannel(channel);

    QObject::connect(page, &shell::WebPage::externalLinkRequested, host, &shell::HostObject::openExternal);
    // Files from the command line wait until the page listens; a later
    // start's files come with its request to show the window.
    QObject::connect(page, &QWebEnginePage::loadStarted, host, &shell::HostObject::pageLoading);
    host->openPaths(startPaths);
    QObject::connect(instance.get(), &shell::SingleInstance::openRequested, window,
                     [window, host](const QStringList& later) {
                         window->showAndFocus();
                         host->openPaths(later);
                     });
    QObject::connect(window, &MainWindow::filesDropped, host, &shell::HostObject::filesDropped);

    auto* tray = new Tray(icon, window);
    QObject::connect(tray, &Tray::mediaAction, host, [host](const QString& action) {
        host->emitEvent(QStringLiteral("media-action"), QStringLiteral("\"%1\"").arg(action));
    });
    QObject::connect(tray, &Tray::showRequested, window, &MainWindow::showAndFocus);
    // Quit from the tray, MPRIS, a termination signal or the session's end
    // all take the one road below exec(): the page hands over its last
    // records, then goes, then the profile.
    const auto quit = [page, host] { quitAfterPageFlush(page, host); };
    QObject::connect(tray, &Tray::quitRequested, qApp, quit);
    QObject::connect(window, &MainWindow::quitRequested, qApp, quit);
    auto* quitSignals = new QuitSignals(qApp);
    QObject::connect(quitSignals, &QuitSignals::quitRequested, qApp, quit);
    // The session manager asks for data to be committed before it ends the
    // session; for this program that means quitting, since the web profile
    // commits storage only when it is closed.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, quit);

    // MPRIS: the desktop's sound menu and media keys. Raise and Quit act as
    // the tray's "Show Player" and "Quit", OpenUri opens as the command line
    // does; the rest go to the page.
    auto* mpris = new shell::Mpris(
        [host, window, quit](const shell::MprisAction& action) {
            if (action.kind == shell::MprisAction::Kind::Raise)
                window->showAndFocus();
            else if (action.kind == shell::MprisAction::Kind::Quit)
                quit();
            else if (action.kind == shell::MprisAction::Kind::Open)
                // The command line's road: a folder is searched, a playlist read, an address streamed.
                host->openPaths({action.path});
            else
                host->emitEvent(QStringLiteral("media-action"), shell::mprisActionPayload(action));
        },
        host);
    mpris->setCoverLookup([dir = shell::defaultCoverCacheDir()](const QString& audioPath) {
        return shell::cachedCoverFile(audioPath, dir);
    });
    mpris->registerOn(QDBusConnection::sessionBus());
    QObject::connect(host, &shell::HostObject::playerStateReported, mpris, &shell::Mpris::setStateJson);
    // The desktop's light or dark preference, for the page's "system" theme.
    auto* colorScheme = new shell::DesktopColorScheme(QDBusConnection::sessionBus(), host);
    QObject::connect(colorScheme, &shell::DesktopColorScheme::changed, host, &shell::HostObject::setColorScheme);
    if (tray->available()) {
        tray->show();
    } else {
        qCWarning(lcApp) << "no system tray is available: closing the window will quit the player";
        window->setHideOnClose(false);
    }

    page->load(shell::appUrl());
    window->show();

    const int code = QApplication::exec();

    // The page must go before its profile, or the engine complains and may
    // lose storage writes.
    const bool idle = host->shutdown();
    delete window;
    delete profile;
    commands::setReplaceObserver({});
    // The profile is committed: another start may have it now.
    instance.reset();
    if (!idle) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

}  // namespace tunova::app

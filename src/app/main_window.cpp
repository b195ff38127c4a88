#include "main_window.h"

#include "window_stacking.h"

#include <QChildEvent>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QWebEngineView>
#include <QWheelEvent>
#include <QWindow>

namespace tunova::app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), m_view(new QWebEngineView(this)) {
    setWindowTitle(QStringLiteral("Tunova Desktop"));
    setCentralWidget(m_view);
    setMinimumSize(kMinWidth, kMinHeight);
    resize(kWidth, kHeight);
    // The engine draws into child widgets it creates when the page loads;
    // they get the drops and wheel events, so they are watched as they come.
    watch(m_view);
}

void MainWindow::watch(QObject* object) {
    object->installEventFilter(this);
    for (QObject* child : object->children())
        if (child->isWidgetType()) watch(child);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) watch(child);
        break;
    }
    case QEvent::Wheel:
        // Page zoom is fixed: Ctrl + wheel would otherwise zoom the page.
        if (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier) return true;
        break;
    case QEvent::DragEnter:
        m_dropReported = false;
        break;
    case QEvent::Drop: {
        // The page only sees file entries without paths; it gets the full
        // paths from here, and the drop still reaches the page as usual. A
        // drop the engine's widget leaves unaccepted travels on to the view
        // as the same event; it is reported once.
        if (m_dropReported) break;
        m_dropReported = true;
        const QMimeData* mime = static_cast<QDropEvent*>(event)->mimeData();
        QStringList paths;
        if (mime && mime->hasUrls()) {
            for (const QUrl& url : mime->urls())
                if (url.isLocalFile()) paths << QDir::toNativeSeparators(url.toLocalFile());
        }
        if (!paths.isEmpty()) emit filesDropped(paths);
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showAndFocus() {
    show();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_hideOnClose) {
        hide();
        event->ignore();
        return;
    }
    // The window stays until the quit has let the page store its changes.
    event->ignore();
    emit quitRequested();
}

QString MainWindow::setSize(int width, int height) {
    constexpr int kSmallest = 200;
    constexpr int kLargest = 16384;
    if (width < kSmallest || height < kSmallest || width > kLargest || height > kLargest)
        return QStringLiteral("Window size %1 x %2 is out of range").arg(width).arg(height);
    // A size below the normal minimum is the mini-player: the minimum follows
    // it down, and comes back (with normal stacking) when the size grows again.
    m_mini = width < kMinWidth || height < kMinHeight;
    if (isMaximized() || isFullScreen()) showNormal();
    if (m_mini) {
        setMinimumSize(width, height);
    } else {
        setMinimumSize(kMinWidth, kMinHeight);
        keepOnTop(false);
    }
    resize(width, height);
    return {};
}

QString MainWindow::setAlwaysOnTop(bool onTop) {
    if (onTop && !m_mini) return QStringLiteral("Keeping the window on top is only allowed in the mini player");
    keepOnTop(onTop);
    return {};
}

QString MainWindow::setMiniPlayer(bool mini) {
    if (mini == m_mini) {
        keepOnTop(mini);
        return {};
    }
    if (mini) {
        // The mini-player takes the window's place as it stands; the full
        // window's own place and size wait for the way back.
        m_fullMaximized = isMaximized();
        m_fullGeometry = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
        const QPoint at = geometry().topLeft();
        if (isMaximized() || isFullScreen()) showNormal();
        m_mini = true;
        setMinimumSize(m_miniSize.boundedTo(QSize(kMiniWidth, kMiniHeight)));
        setGeometry(QRect(at, m_miniSize));
        keepOnTop(true);
    } else {
        if (!isMaximized() && !isFullScreen()) m_miniSize = size();
        if (isMaximized() || isFullScreen()) showNormal();
        m_mini = false;
        keepOnTop(false);
        // The size first: a minimum above the size would resize the window on its own.
        if (m_fullGeometry.isValid())
            setGeometry(m_fullGeometry);
        else
            resize(kWidth, kHeight);
        setMinimumSize(kMinWidth, kMinHeight);
        if (m_fullMaximized) showMaximized();
    }
    return {};
}

void MainWindow::keepOnTop(bool onTop) {
    if (onTop == m_onTop) return;
    m_onTop = onTop;
    applyOnTop();
}

void MainWindow::applyOnTop() {
    // Not the widget's window flags: changing them hides the window and makes
    // its native window anew. A window not made yet takes the state when it
    // is shown (showEvent).
    QWindow* handle = windowHandle();
    if (handle && !setKeptAboveX11(handle, m_onTop)) handle->setFlag(Qt::WindowStaysOnTopHint, m_onTop);
}

void MainWindow::showEvent(QShowEvent* event) {
    // A window manager forgets a window's state while it is hidden (in the
    // tray); the mini-player asks again before it shows.
    if (m_onTop) applyOnTop();
    QMainWindow::showEvent(event);
}

}  // namespace tunova::app

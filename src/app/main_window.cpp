#include "main_window.h"

#include <QChildEvent>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QWebEngineView>
#include <QWheelEvent>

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
        if (windowFlags() & Qt::WindowStaysOnTopHint) setAlwaysOnTop(false);
    }
    resize(width, height);
    return {};
}

QString MainWindow::setAlwaysOnTop(bool onTop) {
    if (onTop && !m_mini) return QStringLiteral("Keeping the window on top is only allowed in the mini player");
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == onTop) return {};
    // Changing a window flag hides the window; show it again only if it was
    // showing (a hidden window stays in the tray).
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasVisible) show();
    return {};
}

}  // namespace tunova::app

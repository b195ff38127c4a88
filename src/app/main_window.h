#pragma once
// The window "main": the web view and everything the window itself decides —
// closing to the tray, switching to and from the mini-player in the same
// native window (each layout keeping its own size), passing dropped files'
// full paths to the page, and keeping page zoom fixed.

#include "shell/window_control.h"

#include <QMainWindow>

class QWebEngineView;

namespace tunova::app {

inline constexpr int kWidth = 1250;
inline constexpr int kHeight = 800;
inline constexpr int kMinWidth = 900;
inline constexpr int kMinHeight = 650;
// The mini-player's size until the user resizes it.
inline constexpr int kMiniWidth = 320;
inline constexpr int kMiniHeight = 370;

class MainWindow final : public QMainWindow, public shell::WindowControl {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    QWebEngineView* view() const { return m_view; }
    // With a tray, closing hides the window; without one nothing could bring
    // it back, so closing asks to quit (quitRequested).
    void setHideOnClose(bool hide) { m_hideOnClose = hide; }
    void showAndFocus();

    QString setSize(int width, int height) override;
    QString setAlwaysOnTop(bool onTop) override;
    QString setMiniPlayer(bool mini) override;

signals:
    void filesDropped(const QStringList& paths);
    void quitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void watch(QObject* object);
    void keepOnTop(bool onTop);
    void applyOnTop();

    QWebEngineView* m_view;
    bool m_hideOnClose = true;
    bool m_mini = false;
    bool m_onTop = false;
    // The full window's place and size while the mini-player shows, and the
    // mini-player's size while the full window shows.
    QRect m_fullGeometry;
    bool m_fullMaximized = false;
    QSize m_miniSize{kMiniWidth, kMiniHeight};
    // Set by the first sight of a drop, cleared when the next drag enters.
    bool m_dropReported = false;
};

}  // namespace tunova::app

#pragma once
// The tray icon and its menu: three playback items that become "media-action"
// events for the page, "Show Player" and "Quit".

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

namespace tunova::app {

class Tray final : public QObject {
    Q_OBJECT
public:
    explicit Tray(const QIcon& icon, QObject* parent = nullptr);
    // False when no tray host is running: the icon cannot be seen.
    bool available() const;
    void show();

signals:
    void mediaAction(const QString& action);  // "play-pause", "next" or "prev"
    void showRequested();
    void quitRequested();

private:
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon m_icon;
};

}  // namespace tunova::app

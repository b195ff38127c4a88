#include "tray.h"

namespace tunova::app {

Tray::Tray(const QIcon& icon, QObject* parent) : QObject(parent), m_menu(std::make_unique<QMenu>()), m_icon(icon) {
    // Fixed labels, Hebrew with the English in parentheses, whatever the
    // page's language.
    struct Item {
        const char* id;
        QString label;
    };
    const Item playback[] = {
        {"play-pause", QStringLiteral("נגן / השהה (Play / Pause)")},
        {"next", QStringLiteral("השיר הבא (Next Track)")},
        {"prev", QStringLiteral("השיר הקודם (Previous Track)")},
    };
    for (const Item& item : playback) {
        QAction* action = m_menu->addAction(item.label);
        const QString id = QString::fromLatin1(item.id);
        connect(action, &QAction::triggered, this, [this, id] { emit mediaAction(id); });
    }
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("הצג נגן (Show Player)")), &QAction::triggered, this,
            &Tray::showRequested);
    connect(m_menu->addAction(QStringLiteral("יציאה (Quit)")), &QAction::triggered, this, &Tray::quitRequested);

    m_icon.setContextMenu(m_menu.get());
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A plain left click shows the window; right click opens the menu
        // (the platform's default), other clicks do nothing.
        if (reason == QSystemTrayIcon::Trigger) emit showRequested();
    });
}

bool Tray::available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void Tray::show() { m_icon.show(); }

}  // namespace tunova::app

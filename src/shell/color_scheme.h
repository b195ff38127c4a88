#pragma once
// The desktop's light or dark preference, as the settings portal
// (org.freedesktop.portal.Settings, key org.freedesktop.appearance
// color-scheme) tells it on the session bus, followed live. The web engine
// does not pass the desktop's preference to the page, so the page's "system"
// theme follows this instead.

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>

namespace tunova::shell {

class DesktopColorScheme final : public QObject {
    Q_OBJECT
public:
    explicit DesktopColorScheme(QDBusConnection bus, QObject* parent = nullptr);

    // "dark", "light", or empty while the desktop states no preference (or
    // has no settings portal).
    QString scheme() const { return m_scheme; }

signals:
    void changed(const QString& scheme);

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void take(const QVariant& value);

    QDBusConnection m_bus;
    QString m_scheme;
};

}  // namespace tunova::shell

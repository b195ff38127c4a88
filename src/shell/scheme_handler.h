#pragma once
// Serves the app's one origin (see addresses.h): the embedded page, local
// files by absolute path, Ogg files decoded to WAV, and the playback probe.

#include <QByteArray>
#include <QWebEngineUrlSchemeHandler>

namespace tunova::shell {

// Registers the scheme with the engine. Must run before QApplication exists.
void registerAppScheme();

class SchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit SchemeHandler(QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QByteArray m_probe;
};

}  // namespace tunova::shell

#pragma once
// Serves the app's one origin (see addresses.h): the embedded page, local
// files by absolute path, Ogg files decoded to WAV, and the playback probe.

#include <QByteArray>
#include <QWebEngineUrlSchemeHandler>

namespace tunova::shell {

class MediaPins;

// Registers the scheme with the engine. Must run before QApplication exists.
void registerAppScheme();

class SchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    // With `pins`, media addresses of a file the program replaced while they
    // were being read keep reading the content they started with.
    explicit SchemeHandler(QObject* parent = nullptr, MediaPins* pins = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QByteArray m_probe;
    MediaPins* m_pins;
};

}  // namespace tunova::shell

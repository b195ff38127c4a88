#pragma once
// Serves the app's one origin (see addresses.h): the embedded page, local
// files by absolute path, Ogg files decoded to WAV, the pictures embedded in
// audio files, and the playback probe.

#include <QByteArray>
#include <QWebEngineUrlSchemeHandler>

#include <memory>

namespace tunova::shell {

class AnswerStore;
class CoverStore;
class MediaPins;

// Registers the scheme with the engine. Must run before QApplication exists.
void registerAppScheme();

class SchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    // With `pins`, media addresses of a file the program replaced while they
    // were being read keep reading the content they started with.
    // With `answers`, the large command answers kept there are served once each.
    explicit SchemeHandler(QObject* parent = nullptr, MediaPins* pins = nullptr,
                           std::shared_ptr<AnswerStore> answers = nullptr);
    ~SchemeHandler() override;
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    void replyWithCover(QWebEngineUrlRequestJob* job, const QByteArray& nativePath);

    QByteArray m_probe;
    MediaPins* m_pins;
    std::shared_ptr<AnswerStore> m_answers;
    // Shared with the reads in flight, which may outlive a request.
    std::shared_ptr<CoverStore> m_covers;
};

}  // namespace tunova::shell

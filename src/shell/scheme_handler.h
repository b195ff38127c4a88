#pragma once
// Serves the app's one origin (see addresses.h): the embedded page, local
// files by absolute path, Ogg files decoded to WAV, the pictures embedded in
// audio files, and the playback probe.

#include <QByteArray>
#include <QWebEngineUrlSchemeHandler>

#include <memory>

namespace tunova::commands {
class Grants;
}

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
    // A track's companions (its lyrics file, a folder's picture) are served
    // only inside what `grants` holds (commands/grants.h); without grants, never.
    explicit SchemeHandler(QObject* parent = nullptr, MediaPins* pins = nullptr,
                           std::shared_ptr<AnswerStore> answers = nullptr,
                           std::shared_ptr<const commands::Grants> grants = nullptr);
    ~SchemeHandler() override;
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    void replyWithCover(QWebEngineUrlRequestJob* job, const QByteArray& nativePath);

    QByteArray m_probe;
    MediaPins* m_pins;
    std::shared_ptr<AnswerStore> m_answers;
    std::shared_ptr<const commands::Grants> m_grants;
    // Shared with the reads in flight, which may outlive a request.
    std::shared_ptr<CoverStore> m_covers;
};

}  // namespace tunova::shell

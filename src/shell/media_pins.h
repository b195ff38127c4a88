#pragma once
// Keeps the content of a local file that a media address is part-way through
// when the program itself replaces the file (a tag write while the track
// plays). A media element reads its file in many requests over the minutes it
// plays; if a later request read the new file, where the tags have grown and
// the audio has moved, the player would get bytes from the wrong places (an
// MP4 whose index comes first fails to decode at once). So, just before the
// file is replaced, every address of it served recently is pinned to the
// present content, and requests for those addresses keep reading it. The page
// plays a rewritten file under a new address (a revision in the query), which
// reads the new content.
//
// Pins live while they are read: one left unread for `idleLimit` is dropped,
// and at most `maxPins` are kept (the least recently read goes first).
// Thread-safe: addresses are served on the GUI thread, files are replaced on
// the command worker, and devices are read on the web engine's IO thread.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace tunova::shell {

class MediaPins {
public:
    using Clock = std::chrono::steady_clock;

    explicit MediaPins(std::chrono::seconds idleLimit = std::chrono::minutes(30), std::size_t maxPins = 8);

    // The media address of the file at `path` (system bytes) was requested
    // with the query `revision`.
    void noteServed(const QByteArray& path, const QString& revision);

    // The file at `path` is about to be replaced: each address of it served
    // within the idle limit keeps reading the present content.
    void pinBeforeReplace(const QByteArray& path);

    // A seekable device over the kept content of this address (its own read
    // position), or null when the address is not pinned.
    std::unique_ptr<QIODevice> openPinned(const QByteArray& path, const QString& revision);

private:
    struct KeptFile;
    struct Served {
        QByteArray path;
        QString revision;
        Clock::time_point at;
    };
    struct Pin {
        QByteArray path;
        QString revision;
        std::shared_ptr<KeptFile> file;
        Clock::time_point lastRead;
    };

    void dropStale(Clock::time_point now);

    const std::chrono::seconds m_idleLimit;
    const std::size_t m_maxPins;
    std::mutex m_mutex;
    std::vector<Served> m_served;
    std::vector<Pin> m_pins;
};

}  // namespace tunova::shell

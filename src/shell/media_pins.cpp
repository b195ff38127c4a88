#include "media_pins.h"

#include <QFile>

#include <algorithm>

namespace tunova::shell {

namespace {

// Addresses remembered as served; a player reads one or two files at a time,
// so a few dozen cover every file that can still be playing.
constexpr std::size_t kMaxServed = 32;

}  // namespace

// The replaced file's content, open for as long as a pin or a device holds
// it. Devices share the one open file and take turns at its position.
struct MediaPins::KeptFile {
    std::mutex mutex;
    QFile file;
};

namespace {

class KeptFileDevice final : public QIODevice {
public:
    explicit KeptFileDevice(std::shared_ptr<void> owner, std::mutex& mutex, QFile& file)
        : m_owner(std::move(owner)), m_mutex(mutex), m_file(file), m_size(file.size()) {}

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_file.seek(pos())) return -1;
        return m_file.read(data, maxSize);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<void> m_owner;
    std::mutex& m_mutex;
    QFile& m_file;
    const qint64 m_size;
};

}  // namespace

MediaPins::MediaPins(std::chrono::seconds idleLimit, std::size_t maxPins)
    : m_idleLimit(idleLimit), m_maxPins(maxPins) {}

void MediaPins::dropStale(Clock::time_point now) {
    const auto stale = [&](Clock::time_point at) { return now - at > m_idleLimit; };
    m_served.erase(std::remove_if(m_served.begin(), m_served.end(), [&](const Served& s) { return stale(s.at); }),
                   m_served.end());
    m_pins.erase(std::remove_if(m_pins.begin(), m_pins.end(), [&](const Pin& p) { return stale(p.lastRead); }),
                 m_pins.end());
}

void MediaPins::noteServed(const QByteArray& path, const QString& revision) {
    const auto now = Clock::now();
    const std::lock_guard<std::mutex> lock(m_mutex);
    dropStale(now);
    auto it = std::find_if(m_served.begin(), m_served.end(),
                           [&](const Served& s) { return s.path == path && s.revision == revision; });
    if (it != m_served.end()) m_served.erase(it);
    m_served.push_back({path, revision, now});
    if (m_served.size() > kMaxServed) m_served.erase(m_served.begin());
}

void MediaPins::pinBeforeReplace(const QByteArray& path) {
    const auto now = Clock::now();
    const std::lock_guard<std::mutex> lock(m_mutex);
    dropStale(now);
    std::shared_ptr<KeptFile> kept;
    for (const Served& served : m_served) {
        if (served.path != path) continue;
        const bool pinned = std::any_of(m_pins.begin(), m_pins.end(),
                                        [&](const Pin& p) { return p.path == path && p.revision == served.revision; });
        if (pinned) continue;
        if (!kept) {
            kept = std::make_shared<KeptFile>();
            kept->file.setFileName(QFile::decodeName(path));
            // Without the present content there is nothing to keep; the
            // address then reads the new file, as it would without pins.
            if (!kept->file.open(QIODevice::ReadOnly)) return;
        }
        m_pins.push_back({path, served.revision, kept, now});
    }
    while (m_pins.size() > m_maxPins) {
        m_pins.erase(std::min_element(m_pins.begin(), m_pins.end(),
                                      [](const Pin& a, const Pin& b) { return a.lastRead < b.lastRead; }));
    }
}

std::unique_ptr<QIODevice> MediaPins::openPinned(const QByteArray& path, const QString& revision) {
    const auto now = Clock::now();
    const std::lock_guard<std::mutex> lock(m_mutex);
    dropStale(now);
    for (Pin& pin : m_pins) {
        if (pin.path != path || pin.revision != revision) continue;
        pin.lastRead = now;
        auto device = std::make_unique<KeptFileDevice>(pin.file, pin.file->mutex, pin.file->file);
        if (!device->open(QIODevice::ReadOnly)) return nullptr;
        return device;
    }
    return nullptr;
}

}  // namespace tunova::shell

#pragma once
// Large command answers, handed to the page by address instead of through the
// WebChannel. The channel would turn an answer of megabytes (the scan of a
// large library) into UTF-16, escape it into a JSON message of its own and
// have the page parse it twice; fetched from the app's origin it arrives as
// the bytes it is and is parsed once. Each answer is kept under a random
// token until it is fetched, once; only the latest few are kept. Safe to
// call from several threads.

#include <QByteArray>
#include <QString>

#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace tunova::shell {

class AnswerStore {
public:
    // Answers from this size on travel by address.
    static constexpr qsizetype kMinimumBytes = 64 * 1024;
    // Answers kept at most; the oldest goes first.
    static constexpr std::size_t kKept = 4;

    // Keeps `body` and returns its token (32 hexadecimal digits).
    QString put(QByteArray body);
    // The answer kept under `token`, which is forgotten; nothing when there is none.
    std::optional<QByteArray> take(const QString& token);

private:
    std::mutex m_mutex;
    std::deque<std::pair<QString, QByteArray>> m_kept;
};

}  // namespace tunova::shell

/*
 * Reduces outside text to the encoded form of an http or https address, or to nothing, with cheap
 * checks on the raw text before the strict parse.
 */
#include "stream_address.h"

#include <QUrl>

namespace tunova::shell {

std::optional<QString> streamAddress(const QString& text) {
    // Longer than any stream address a user hands over; refused before parsing.
    constexpr qsizetype kMaxLength = 8192;
    if (text.isEmpty() || text.size() > kMaxLength) return std::nullopt;
    if (!text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return std::nullopt;
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control) return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

}  // namespace tunova::shell

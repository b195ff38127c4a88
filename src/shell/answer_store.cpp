/*
 * Holds a few answers in memory under random tokens, each to be picked up once. The mutex guards
 * the deque, which runs from oldest to newest, so a token stops working when its answer is taken
 * or when newer ones push it out.
 */
#include "answer_store.h"

#include <QRandomGenerator>

#include <algorithm>

namespace tunova::shell {

QString AnswerStore::put(QByteArray body) {
    quint64 bits[2];
    QRandomGenerator::system()->fillRange(bits);
    // Each half is zero-padded to 16 digits, so a small number does not shorten the token: 255
    // becomes fourteen zeros and "ff".
    const QString token =
        QStringLiteral("%1%2").arg(bits[0], 16, 16, QLatin1Char('0')).arg(bits[1], 16, 16, QLatin1Char('0'));
    std::lock_guard lock(m_mutex);
    m_kept.emplace_back(token, std::move(body));
    while (m_kept.size() > kKept) m_kept.pop_front();
    return token;
}

std::optional<QByteArray> AnswerStore::take(const QString& token) {
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(m_kept.begin(), m_kept.end(), [&](const auto& kept) { return kept.first == token; });
    if (it == m_kept.end()) return std::nullopt;
    QByteArray body = std::move(it->second);
    m_kept.erase(it);
    return body;
}

}  // namespace tunova::shell

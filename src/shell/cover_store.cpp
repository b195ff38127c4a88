/*
 * Serves embedded pictures through a least-recently-used cache. picture checks the file's status,
 * answers from memory when size and both times still match, and otherwise reads the tags and
 * passes the result to keep, which makes room by dropping entries from the back of the list.
 * m_kept holds the entries, m_index points into it by path and m_bytes is the sum of their picture
 * sizes; the three change together under m_mutex.
 */
#include "cover_store.h"

#include "commands/metadata.h"
#include "commands/platform.h"

namespace tunova::shell {

QByteArray rasterImageType(const QByteArray& data) {
    if (data.startsWith("\xFF\xD8\xFF")) return "image/jpeg";
    if (data.startsWith("\x89PNG")) return "image/png";
    if (data.startsWith("GIF8")) return "image/gif";
    // RIFF is a container that WAV uses too, so the form name at bytes 8 to 11 must also match.
    // Data too short for that simply fails the comparison.
    if (data.startsWith("RIFF") && data.mid(8, 4) == "WEBP") return "image/webp";
    if (data.startsWith("BM")) return "image/bmp";
    return {};
}

std::optional<CoverPicture> CoverStore::picture(const QByteArray& nativePath) {
    const std::string path = nativePath.toStdString();
    // The status is taken before the read. If the file changes in between, its picture is kept
    // under the older stamps, and the next call sees the mismatch and reads again.
    const auto status = commands::platform::fileStatus(path);
    if (!status || status.value().kind != commands::platform::FileKind::Regular) return std::nullopt;
    const auto& st = status.value();
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_index.find(nativePath);
        if (it != m_index.end()) {
            const Kept& kept = *it.value();
            if (kept.size == st.size && kept.modifiedNs == st.modifiedNs && kept.changedNs == st.changedNs) {
                // splice moves the entry to the front without invalidating its iterator, so
                // m_index needs no update.
                m_kept.splice(m_kept.begin(), m_kept, it.value());
                return kept.picture;
            }
        }
    }
    // Read outside the lock, so one slow file does not hold up the others.
    auto tags = commands::readFileTags(path);
    if (!tags || !tags.value().picture || tags.value().picture->data.empty()) return std::nullopt;
    const auto& embedded = *tags.value().picture;
    CoverPicture picture;
    picture.data = QByteArray(embedded.data.data(), static_cast<qsizetype>(embedded.data.size()));
    picture.contentType = rasterImageType(picture.data);
    if (picture.contentType.isEmpty()) return std::nullopt;
    keep(Kept{nativePath, st.size, st.modifiedNs, st.changedNs, picture});
    return picture;
}

// Takes m_mutex itself, so the caller must not hold it. An entry for the same path may exist
// already, either outdated or just added by another thread that read the same file.
void CoverStore::keep(Kept kept) {
    std::lock_guard lock(m_mutex);
    const auto old = m_index.find(kept.path);
    if (old != m_index.end()) {
        m_bytes -= old.value()->picture.data.size();
        m_kept.erase(old.value());
        m_index.erase(old);
    }
    // A picture larger than the whole budget is served but not kept.
    if (kept.picture.data.size() > m_maxBytes) return;
    m_bytes += kept.picture.data.size();
    m_kept.push_front(std::move(kept));
    m_index[m_kept.front().path] = m_kept.begin();
    // The new picture fits the budget by itself and sits at the front, so it survives this loop.
    // With a budget of 24 MB, 20 MB held and 6 MB added, entries leave from the back until at
    // least 2 MB are gone.
    while (m_bytes > m_maxBytes && !m_kept.empty()) {
        m_bytes -= m_kept.back().picture.data.size();
        // The index entry goes first, since its key is read from the list node that pop_back
        // destroys.
        m_index.remove(m_kept.back().path);
        m_kept.pop_back();
    }
}

qsizetype CoverStore::keptBytes() const {
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

}  // namespace tunova::shell

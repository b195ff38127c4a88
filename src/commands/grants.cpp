#include "grants.h"

#include <algorithm>
#include <vector>

#include "platform.h"
#include "text.h"

namespace tunova::commands {

std::optional<std::string> resolvedForGrant(const std::string& path) {
    if (path.empty() || path.front() != '/') return std::nullopt;
    if (auto resolved = platform::resolvedPath(path)) return resolved.value();
    // Not there (yet): its nearest folder that is, resolved, and the names
    // below it as they stand. Those names cannot be links (nothing is there),
    // and "." or ".." among them is refused rather than worked out.
    std::vector<std::string> missing;
    std::string rest = path;
    while (true) {
        const auto name = pathFileName(rest);
        const auto parent = pathParent(rest);
        if (!name || !parent || parent->empty() || *name == "." || *name == "..") return std::nullopt;
        missing.push_back(*name);
        if (auto folder = platform::resolvedPath(*parent)) {
            std::string out = folder.value();
            for (auto it = missing.rbegin(); it != missing.rend(); ++it) out = pathJoin(out, *it);
            return out;
        }
        rest = *parent;
    }
}

bool isInsideFolder(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
    if (path.size() == folder.size()) return true;
    // "/music" holds "/music/a" but not "/music2"; "/" holds everything.
    return folder.back() == '/' || path[folder.size()] == '/';
}

void Grants::grant(const std::string& path, Kind kind) {
    // Only what is there is handed over, but for the path a save dialog gives.
    if (kind != Kind::Save && !platform::fileStatus(path)) return;
    auto resolved = resolvedForGrant(path);
    if (!resolved) return;
    std::lock_guard lock(m_mutex);
    const bool known = std::any_of(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) { return e.kind == kind && e.path == *resolved; });
    if (!known) m_entries.push_back(Entry{std::move(*resolved), kind});
}

bool Grants::inside(const std::string& resolved, std::initializer_list<Kind> kinds) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end() && isInsideFolder(resolved, e.path);
    });
}

bool Grants::equals(const std::string& resolved, std::initializer_list<Kind> kinds) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end() && e.path == resolved;
    });
}

bool Grants::mayScan(const std::string& path) const {
    const auto resolved = resolvedForGrant(path);
    return resolved && inside(*resolved, {Kind::Folder, Kind::Tree});
}

bool Grants::mayReadText(const std::string& path) const {
    const auto resolved = resolvedForGrant(path);
    return resolved && (equals(*resolved, {Kind::File, Kind::Save}) || inside(*resolved, {Kind::Tree}));
}

bool Grants::mayWriteText(const std::string& path) const {
    const auto resolved = resolvedForGrant(path);
    return resolved && (equals(*resolved, {Kind::Save}) || inside(*resolved, {Kind::Tree}));
}

bool Grants::mayReadCompanion(const std::string& path) const {
    const auto resolved = resolvedForGrant(path);
    if (!resolved) return false;
    if (inside(*resolved, {Kind::Folder, Kind::Tree})) return true;
    // Beside a file handed over, only its own companions: "song.lrc" for
    // "song.mp3", not the rest of the folder a playlist was opened from.
    const auto folder = pathParent(*resolved);
    const auto stem = pathFileStem(*resolved);
    if (!folder || !stem) return false;
    std::lock_guard lock(m_mutex);
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return e.kind == Kind::File && pathParent(e.path) == folder && pathFileStem(e.path) == stem;
    });
}

}  // namespace tunova::commands

#include "grants.h"

#include <algorithm>
#include <vector>

#include "platform.h"
#include "text.h"

namespace tunova::commands {

std::optional<std::string> resolvedForGrant(const std::string& path) {
    if (!pathIsAbsolute(path)) return std::nullopt;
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

namespace {

bool samePath(const std::string& a, const std::string& b) { return pathComparable(a) == pathComparable(b); }

}  // namespace

bool isInsideFolder(const std::string& path, const std::string& folder) {
    // Compared as the system compares names: on Windows without regard to
    // case, either separator for the other.
    const std::string p = pathComparable(path), f = pathComparable(folder);
    if (f.empty() || p.size() < f.size() || p.compare(0, f.size(), f) != 0) return false;
    if (p.size() == f.size()) return true;
    // "/music" holds "/music/a" but not "/music2"; "/" (or "C:\\") holds
    // everything on it.
    return f.back() == kPathSeparator || p[f.size()] == kPathSeparator;
}

void Grants::grant(const std::string& path, Kind kind) {
    // Only what is there is handed over, but for the path a save dialog gives.
    if (kind != Kind::Save && !platform::fileStatus(path)) return;
    auto resolved = resolvedForGrant(path);
    if (!resolved) return;
    std::lock_guard lock(m_mutex);
    const bool known = std::any_of(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) { return e.kind == kind && samePath(e.path, *resolved); });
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
        return std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end() && samePath(e.path, resolved);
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
        const auto entryFolder = pathParent(e.path);
        const auto entryStem = pathFileStem(e.path);
        return e.kind == Kind::File && entryFolder && entryStem && samePath(*entryFolder, *folder) &&
               samePath(*entryStem, *stem);
    });
}

}  // namespace tunova::commands

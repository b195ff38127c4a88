#pragma once
// The files and folders the user has handed to the player, and what the page
// may have done with each. The page asks for files by path; the host acts
// only on paths that came from the user, never from the page alone:
//
//   Folder  a folder chosen in the folder dialog, given on the command line,
//           by a later start, by the media controls' OpenUri or by a drop, or
//           the library folder kept from the last run. Inside it the page may
//           scan, and read the lyrics file beside a track and the pictures.
//   File    a file chosen in the open dialog or handed over the same ways: the
//           page may read it as text (a playlist, a backup), and the lyrics
//           file of the same name beside it.
//   Save    a path the save dialog returned: the page may write it as text,
//           and read it back.
//   Tree    a folder named in TUNOVA_GRANTED_FOLDERS when the player starts
//           (set by whoever starts the player, never by the page): all of the
//           above anywhere inside it.
//
// Every path is compared in its resolved form (links followed, "." and ".."
// gone), so neither a link inside a folder nor a ".." segment leads out of it.
// Safe to use from several threads.

#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tunova::commands {

class Grants {
public:
    enum class Kind { Folder, File, Save, Tree };

    // Records `path` (absolute) as handed over. A path that does not exist
    // (but for Save) or cannot be resolved is not recorded.
    void grant(const std::string& path, Kind kind);

    // A folder the page may scan: inside a Folder or Tree.
    bool mayScan(const std::string& path) const;
    // A file the page may read whole as text: a File or Save, or inside a Tree.
    bool mayReadText(const std::string& path) const;
    // A file the page may write as text: a Save, or inside a Tree.
    bool mayWriteText(const std::string& path) const;
    // A file beside a track or inside the library (its lyrics, a picture):
    // inside a Folder or Tree, or a File's namesake in its folder ("song.lrc"
    // beside "song.mp3").
    bool mayReadCompanion(const std::string& path) const;

private:
    struct Entry {
        std::string path;  // resolved
        Kind kind;
    };
    bool inside(const std::string& resolved, std::initializer_list<Kind> kinds) const;
    bool equals(const std::string& resolved, std::initializer_list<Kind> kinds) const;

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// The resolved form of `path`: every link followed, "." and ".." gone. A path
// that does not exist (a file about to be saved) resolves through the nearest
// folder above it that does, when no "." or ".." follows that folder. Nothing
// for a relative path or one that cannot be resolved.
std::optional<std::string> resolvedForGrant(const std::string& path);

// Whether `path` is `folder` or lies inside it (both resolved).
bool isInsideFolder(const std::string& path, const std::string& folder);

}  // namespace tunova::commands

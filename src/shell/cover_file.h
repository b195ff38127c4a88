#pragma once
// The embedded cover of an audio file as an image file in the user's cache
// folder, for desktop clients that show covers by file address (the MPRIS
// "mpris:artUrl").

#include <QString>

namespace tunova::shell {

// Writes the first embedded picture of `audioPath` into `cacheDir` (made when
// missing) and returns the image file's path; empty when the file has no
// picture or cannot be read. The name is a digest of the path, size and
// modification time, so a changed file gets a new image and an unchanged one
// is not read again. Only the newest `keep` images stay in the folder. Reads
// the file: call it off the GUI thread.
QString cachedCoverFile(const QString& audioPath, const QString& cacheDir, int keep = 64);

// The folder the player keeps these images in (~/.cache/tunova-desktop/covers).
QString defaultCoverCacheDir();

}  // namespace tunova::shell

#pragma once
// Which local files the media addresses of the app scheme may serve. The page
// is the only client of the scheme, but a script in it must not be able to
// read the user's other files (keys, mail, /proc): the file address serves
// only what the player itself opens by address, judged by the file name's
// extension, and the decoded address only Ogg files.

#include <QString>

namespace tunova::shell {

// True when the file address (/file/) may serve a file with this name or
// path: the audio formats the player plays (commands/audio_files.h), plus the
// companions of a track that the page reads by address (media_files.cpp).
bool isServableMediaName(const QString& fileName);

// True when the name is one of a picture (a folder's cover image). The file
// address serves such a file only inside what the user handed to the player,
// and only when its bytes are a raster image (cover_store.h).
bool isPictureMediaName(const QString& fileName);

// True when the cover address (/cover/) may read the picture embedded in it:
// the audio formats the player plays.
bool isAudioMediaName(const QString& fileName);

// True when the decoded address (/decoded/) may serve it: the Ogg ones among
// the audio formats.
bool isDecodableMediaName(const QString& fileName);

}  // namespace tunova::shell

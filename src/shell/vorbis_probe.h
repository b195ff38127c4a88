#pragma once
// A tiny Ogg Vorbis file made in memory at start-up. The page plays it once to
// find out whether the web engine can play Ogg Vorbis itself; where it cannot,
// the page asks for the decoded WAV form of Ogg files instead.

#include <QByteArray>

namespace tunova::shell {

// Two seconds of a quiet 440 Hz tone, mono, 44.1 kHz. Empty if the
// encoder fails.
QByteArray makeVorbisProbe();

}  // namespace tunova::shell

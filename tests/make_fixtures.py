#!/usr/bin/python3
"""Makes the small audio fixtures the host tests read.

    make_fixtures.py OUT_DIR

Encodes a short tone in every supported container with ffmpeg and tags some
copies natively with mutagen (Debian's python3-mutagen), independently of the
code under test. Writes OUT_DIR/lengths.tsv (file, exact length in seconds)
and, last, OUT_DIR/.complete so an interrupted run is redone.
"""
import os
import shutil
import subprocess
import sys

from mutagen.flac import FLAC, Picture
from mutagen.mp4 import MP4, MP4Cover
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis
import base64

import length_fixtures

STAMP = "5\n"

# (file, seconds, sample rate, channels, codec arguments)
TONES = [
    ("cbr.mp3", 3.0, 44100, 2, ["-c:a", "libmp3lame", "-b:a", "64k", "-write_xing", "0"]),
    ("vbr.mp3", 4.5, 44100, 2, ["-c:a", "libmp3lame", "-q:a", "6"]),
    ("tone.flac", 2.5, 44100, 2, ["-c:a", "flac"]),
    ("tone.wav", 2.25, 22050, 1, ["-c:a", "pcm_s16le"]),
    ("tone24.wav", 1.75, 48000, 2, ["-c:a", "pcm_s24le"]),
    ("vorbis.ogg", 3.5, 44100, 2, ["-c:a", "libvorbis", "-q:a", "2"]),
    ("opus.ogg", 2.75, 48000, 2, ["-c:a", "libopus", "-b:a", "64k"]),
    ("aac.m4a", 3.25, 44100, 2, ["-c:a", "aac", "-b:a", "96k"]),
    ("alac.m4a", 1.5, 44100, 2, ["-c:a", "alac"]),
    ("adts.aac", 4.0, 44100, 2, ["-c:a", "aac", "-b:a", "96k", "-f", "adts"]),
    ("adts22.aac", 2.0, 22050, 1, ["-c:a", "aac", "-b:a", "48k", "-f", "adts"]),
    ("tone.aiff", 1.25, 44100, 2, ["-c:a", "pcm_s16be"]),
]

# A 1x1 PNG, enough for a picture that a reader must carry through unchanged.
PNG = base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==")
JPEG_LIKE = b"\xff\xd8\xff\xe0" + bytes(range(64)) + b"\xff\xd9"


def ffmpeg(out, seconds, rate, channels, codec):
    subprocess.run(
        ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         f"sine=frequency=440:sample_rate={rate}:duration={seconds}", "-ac", str(channels),
         "-fflags", "+bitexact", "-flags", "+bitexact", "-map_metadata", "-1", *codec, out],
        check=True)


def picture(data, mime, kind, desc):
    p = Picture()
    p.data, p.mime, p.type, p.desc = data, mime, kind, desc
    return p


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    stamp = os.path.join(out, ".complete")
    # The stamp names the fixture set's version, so a build folder made with
    # an older set gets the new files.
    if os.path.exists(stamp) and open(stamp, encoding="utf-8").read() == STAMP:
        return 0
    rows = []
    for name, seconds, rate, channels, codec in TONES:
        ffmpeg(os.path.join(out, name), seconds, rate, channels, codec)
        rows.append((name, seconds))

    # A FLAC file under an MP3 name: the content decides, not the extension.
    shutil.copy(os.path.join(out, "tone.flac"), os.path.join(out, "flac-named.mp3"))
    rows.append(("flac-named.mp3", 2.5))

    # Native tags: FLAC comments and picture blocks, Ogg comments with an
    # embedded picture, MP4 atoms.
    shutil.copy(os.path.join(out, "tone.flac"), os.path.join(out, "tagged.flac"))
    f = FLAC(os.path.join(out, "tagged.flac"))
    f["TITLE"] = ["Flac Title", "Second Title"]
    f["ARTIST"] = "Flac Artist"
    f["ALBUM"] = "Flac Album"
    f["UNSYNCEDLYRICS"] = "flac lyrics line"
    f.add_picture(picture(PNG, "image/png", 4, "back"))
    f.add_picture(picture(JPEG_LIKE, "image/jpeg", 3, "front"))
    f.save()

    # A "cover" that is an SVG document with a script in it.
    shutil.copy(os.path.join(out, "tone.flac"), os.path.join(out, "svg-cover.flac"))
    f = FLAC(os.path.join(out, "svg-cover.flac"))
    f.add_picture(picture(b'<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>',
                          "image/svg+xml", 3, "front"))
    f.save()

    for src, dst, cls in (("vorbis.ogg", "tagged.ogg", OggVorbis), ("opus.ogg", "tagged-opus.ogg", OggOpus)):
        shutil.copy(os.path.join(out, src), os.path.join(out, dst))
        o = cls(os.path.join(out, dst))
        o["TITLE"] = "Ogg Title"
        o["ARTIST"] = "Ogg Artist"
        o["ALBUM"] = "Ogg Album"
        o["LYRICS"] = "ogg lyrics"
        o["METADATA_BLOCK_PICTURE"] = [base64.b64encode(picture(PNG, "image/png", 3, "").write()).decode()]
        o.save()

    shutil.copy(os.path.join(out, "aac.m4a"), os.path.join(out, "tagged.m4a"))
    m = MP4(os.path.join(out, "tagged.m4a"))
    m["\xa9nam"] = "M4A Title"
    m["\xa9ART"] = "M4A Artist"
    m["\xa9alb"] = "M4A Album"
    m["\xa9lyr"] = "m4a lyrics"
    m["covr"] = [MP4Cover(PNG, imageformat=MP4Cover.FORMAT_PNG)]
    m.save()

    # Files whose headers lie, with their lengths from a full decode.
    rows += length_fixtures.make(out)

    with open(os.path.join(out, "lengths.tsv"), "w", encoding="utf-8") as t:
        for name, seconds in rows:
            t.write(f"{name}\t{seconds}\n")
    with open(stamp, "w", encoding="utf-8") as s:
        s.write(STAMP)
    return 0


if __name__ == "__main__":
    sys.exit(main())

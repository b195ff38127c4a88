#!/usr/bin/python3
"""Generates a large music collection for the scale benchmarks.

Each track is a small file of its own (one second of a tone), in every format
the scanner lists, with its own tags: title, artist, album artist, album,
track and disc numbers, year and genre, written by mutagen. The folders are
nested as collections are: artists, their albums, and a few deeper branches
(compilations by year, multi-disc albums). Names mix Latin, Hebrew and
digit-first titles.

    bench/make_collection.py [--tracks 100000] DIR

The collection goes to DIR/Collection; a finished one (its stamp file names
the same count) is reused as it is. About 1 GB for 100,000 tracks.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from multiprocessing import Pool

from mutagen.flac import FLAC
from mutagen.id3 import ID3, TALB, TCON, TDRC, TIT2, TPE1, TPE2, TPOS, TRCK
from mutagen.mp4 import MP4
from mutagen.oggvorbis import OggVorbis
from mutagen.wave import WAVE

# Share of each format, in tracks out of 100.
FORMATS = [("mp3", 40), ("flac", 25), ("m4a", 15), ("ogg", 12), ("wav", 5), ("aac", 3)]
GENRES = ["Rock", "Jazz", "Pop", "Classical", "Hip-Hop", "Electronic", "Folk", "מזרחית", "Blues", "Soul"]
TRACKS_PER_ALBUM = 10
ALBUMS_PER_ARTIST = 4

ENCODERS = {
    "mp3": ["-c:a", "libmp3lame", "-b:a", "32k"],
    "flac": ["-ar", "8000", "-c:a", "flac"],
    "m4a": ["-c:a", "aac", "-b:a", "32k"],
    "ogg": ["-c:a", "libvorbis", "-q:a", "0"],
    "wav": ["-ar", "8000", "-c:a", "pcm_s16le"],
    "aac": ["-c:a", "aac", "-b:a", "32k", "-f", "adts"],
}


def make_templates(folder):
    templates = {}
    for ext, args in ENCODERS.items():
        out = os.path.join(folder, f"template.{ext}")
        subprocess.run(
            ["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi",
             "-i", "sine=frequency=440:duration=1:sample_rate=22050", "-ac", "1", *args, out],
            check=True,
        )
        templates[ext] = out
    return templates


def format_of(index):
    slot = index % 100
    for ext, share in FORMATS:
        if slot < share:
            return ext
        slot -= share
    return FORMATS[0][0]


def artist_name(a):
    if a % 9 == 0:
        return f"להקה {a}"
    if a % 13 == 0:
        return f"{a % 90 + 10} Degrees"
    return f"Artist {a:05d}"


def plan(count):
    """(relative path, tags) for each track, in a stable order."""
    out = []
    per_artist = TRACKS_PER_ALBUM * ALBUMS_PER_ARTIST
    for index in range(count):
        a, rest = divmod(index, per_artist)
        b, t = divmod(rest, TRACKS_PER_ALBUM)
        artist = artist_name(a)
        year = 1960 + (a * 7 + b) % 65
        album = f"Album {b + 1} ({year})"
        disc = 1
        track = t + 1
        if a % 50 == 0:
            # A compilation filed by year, several levels down.
            folder = os.path.join("Compilations", str(year), f"Various {a}", album)
            album_artist = "Various Artists"
        elif a % 20 == 0 and b == 0:
            # A two-disc album: a folder per disc.
            disc = 1 + t // (TRACKS_PER_ALBUM // 2)
            track = 1 + t % (TRACKS_PER_ALBUM // 2)
            folder = os.path.join(artist[0].upper(), artist, album, f"CD{disc}")
            album_artist = artist
        else:
            folder = os.path.join(artist[0].upper(), artist, album)
            album_artist = artist
        if a % 9 == 0:
            title = f"שיר {index}"
        elif a % 13 == 0:
            title = f"{index % 100} Reasons"
        else:
            title = f"Song {index} {'Night' if index % 7 else 'Love'}"
        ext = format_of(index)
        name = f"{track:02d} {title}.{ext}"
        tags = {
            "title": title,
            "artist": artist,
            "albumartist": album_artist,
            "album": album,
            "track": f"{track}/{TRACKS_PER_ALBUM}",
            "disc": f"{disc}/{2 if disc > 1 or (a % 20 == 0 and b == 0) else 1}",
            "year": str(year),
            "genre": GENRES[(a + b) % len(GENRES)],
        }
        out.append((os.path.join(folder, name), ext, tags))
    return out


def write_tags(path, ext, tags):
    if ext in ("mp3", "wav"):
        frames = [
            TIT2(encoding=3, text=tags["title"]),
            TPE1(encoding=3, text=tags["artist"]),
            TPE2(encoding=3, text=tags["albumartist"]),
            TALB(encoding=3, text=tags["album"]),
            TRCK(encoding=3, text=tags["track"]),
            TPOS(encoding=3, text=tags["disc"]),
            TDRC(encoding=3, text=tags["year"]),
            TCON(encoding=3, text=tags["genre"]),
        ]
        if ext == "mp3":
            id3 = ID3()
            for frame in frames:
                id3.add(frame)
            id3.save(path)
        else:
            wave = WAVE(path)
            wave.add_tags()
            for frame in frames:
                wave.tags.add(frame)
            wave.save()
    elif ext in ("flac", "ogg"):
        f = FLAC(path) if ext == "flac" else OggVorbis(path)
        f["title"] = tags["title"]
        f["artist"] = tags["artist"]
        f["albumartist"] = tags["albumartist"]
        f["album"] = tags["album"]
        f["tracknumber"] = tags["track"]
        f["discnumber"] = tags["disc"]
        f["date"] = tags["year"]
        f["genre"] = tags["genre"]
        f.save()
    elif ext == "m4a":
        f = MP4(path)
        track, total = (int(x) for x in tags["track"].split("/"))
        disc, discs = (int(x) for x in tags["disc"].split("/"))
        f["\xa9nam"] = tags["title"]
        f["\xa9ART"] = tags["artist"]
        f["aART"] = tags["albumartist"]
        f["\xa9alb"] = tags["album"]
        f["trkn"] = [(track, total)]
        f["disk"] = [(disc, discs)]
        f["\xa9day"] = tags["year"]
        f["\xa9gen"] = tags["genre"]
        f.save()
    # ADTS files carry no tags: they stay untagged, as such files are.


_templates = {}


def _init(templates):
    _templates.update(templates)


def _make(job):
    root, (relative, ext, tags) = job
    target = os.path.join(root, relative)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copyfile(_templates[ext], target)
    write_tags(target, ext, tags)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("dir")
    parser.add_argument("--tracks", type=int, default=100_000)
    args = parser.parse_args()
    root = os.path.join(args.dir, "Collection")
    stamp = os.path.join(args.dir, "collection.done")
    if os.path.exists(stamp) and open(stamp).read().strip() == str(args.tracks):
        print(root)
        return
    shutil.rmtree(root, ignore_errors=True)
    if os.path.exists(stamp):
        os.remove(stamp)
    os.makedirs(root)
    with tempfile.TemporaryDirectory() as scratch:
        templates = make_templates(scratch)
        jobs = [(root, item) for item in plan(args.tracks)]
        with Pool(os.cpu_count() or 2, initializer=_init, initargs=(templates,)) as pool:
            for done, _ in enumerate(pool.imap_unordered(_make, jobs, chunksize=500), 1):
                if done % 10_000 == 0:
                    print(f"  {done} of {args.tracks} tracks", file=sys.stderr)
    with open(stamp, "w") as f:
        f.write(str(args.tracks))
    print(root)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Makes the small synthetic music library that the scan tests read.

    make_library.py OUT_DIR

OUT_DIR must not exist. Writes the library there and OUT_DIR.manifest.tsv
beside it, with one row per file or link made:

    relpath  kind  in_scan  true_s  variant  size

  kind     audio | misnamed | corrupt | skipdir | symlink | notaccepted | nonaudio
  in_scan  1 when the folder scan must list the file as a track
  true_s   the exact length of the encoded sound (samples / rate), empty if none

The library has nested artist/album/disc folders; every format the player
plays (MP3 with ID3v2.3/2.4 tags, CBR with and without an Info frame and VBR,
WAV 16 and 24 bit, one with an ID3 chunk, Ogg Vorbis and Opus, M4A with AAC
and ALAC, raw ADTS AAC, FLAC with a picture and one with an ID3 tag in front);
names with Hebrew, accents, decomposed accents, "#", "%" and leading spaces;
folders the scan must skip, each holding audio; folders that only look like
them; real audio under the wrong extension; corrupt and truncated files; links
to files and folders, a loop and a dangling link; files of formats the player
does not list; covers, lyrics and notes; empty folders.

Everything is made here: the sound by ffmpeg (bit-exact, so the same ffmpeg
gives the same bytes), the tags by mutagen (Debian's python3-mutagen, hence
/usr/bin/python3), the odd files by this script. About 40 short files; a few
seconds on two cores.
"""
import os
import random
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, ID3, TALB, TIT2, TPE1, TRCK, USLT
from mutagen.mp4 import MP4, MP4Cover
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis
from mutagen.wave import WAVE

SEED = 20261215

# Encoder arguments per variant: (extension, ffmpeg arguments).
VARIANTS = {
    "mp3-cbr": ("mp3", ["-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"]),
    "mp3-cbr-info": ("mp3", ["-c:a", "libmp3lame", "-b:a", "192k"]),
    "mp3-vbr": ("mp3", ["-c:a", "libmp3lame", "-q:a", "4"]),
    "flac": ("flac", ["-c:a", "flac"]),
    "m4a-aac": ("m4a", ["-c:a", "aac", "-b:a", "128k", "-f", "ipod"]),
    "m4a-aac-faststart": ("m4a", ["-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart", "-f", "ipod"]),
    "m4a-alac": ("m4a", ["-c:a", "alac", "-f", "ipod"]),
    "ogg-vorbis": ("ogg", ["-c:a", "libvorbis", "-q:a", "3"]),
    "ogg-opus": ("ogg", ["-c:a", "libopus", "-b:a", "96k"]),
    "wav16": ("wav", ["-c:a", "pcm_s16le"]),
    "wav24": ("wav", ["-c:a", "pcm_s24le"]),
    "aac-adts": ("aac", ["-c:a", "aac", "-b:a", "128k", "-f", "adts"]),
    "aiff": ("aiff", ["-c:a", "pcm_s16be"]),
}
BITEXACT = ["-fflags", "+bitexact", "-flags", "+bitexact", "-map_metadata", "-1"]

# The tracks the scan must list: (relative path, variant, seconds, rate,
# channels, tag options). Lengths and rates differ, so a length read from the
# wrong place shows.
TRACKS = [
    ("Artist One/First Album/01 - Opening.mp3", "mp3-cbr", 3.37, 44100, 2, {"id3v": 3, "cover": True, "lyrics": True}),
    ("Artist One/First Album/02 - Second Song.MP3", "mp3-vbr", 4.8, 48000, 2, {"id3v": 4}),
    ("Artist One/First Album/03_third_song.mp3", "mp3-cbr-info", 2.0, 44100, 2, {"id3v": 3, "v1": True}),
    ("Artist One/First Album/04 - Fourth.mp3", "mp3-vbr", 2.5, 22050, 1, {}),
    ("Artist One/Live/Disc 1/01 - Live.flac", "flac", 3.1, 44100, 2, {"cover": True}),
    ("Artist One/Live/Disc 1/02 - Encore.Flac", "flac", 2.25, 48000, 2, {"id3front": True}),
    ("Artist Two/2020 - Waves/01 - Wave.m4a", "m4a-aac", 3.3, 44100, 2, {"cover": True}),
    ("Artist Two/2020 - Waves/02 - Tide.m4a", "m4a-aac-faststart", 2.6, 48000, 2, {}),
    ("Artist Two/2020 - Waves/03 - Lossless.m4a", "m4a-alac", 1.9, 44100, 2, {}),
    ("Artist Two/Field Recordings/rain.wav", "wav16", 2.2, 22050, 1, {}),
    ("Artist Two/Field Recordings/wind.wav", "wav24", 1.75, 48000, 2, {}),
    ("Artist Two/Field Recordings/tagged.WAV", "wav16", 1.5, 44100, 2, {"id3": True}),
    ("Singles/אהבה - שיר.mp3", "mp3-vbr", 3.0, 44100, 2, {"id3v": 4}),
    ("Singles/Café Été.ogg", "ogg-vorbis", 2.9, 44100, 2, {}),
    ("Singles/opus stream.ogg", "ogg-opus", 2.4, 48000, 2, {}),
    ("Singles/radio.aac", "aac-adts", 3.2, 44100, 2, {}),
    ("Singles/radio mono.AAC", "aac-adts", 2.0, 32000, 1, {}),
    ("Edge Cases/100% #1 a.b.mp3", "mp3-cbr", 1.6, 44100, 2, {"id3v": 4}),
    ("Edge Cases/  leading spaces.wav", "wav16", 1.2, 44100, 2, {}),
    ("Edge Cases/e\u0301te\u0301 (decomposed).flac", "flac", 1.4, 44100, 2, {}),
    ("Edge Cases/Programs/kept.mp3", "mp3-cbr", 1.3, 44100, 2, {}),
    ("Edge Cases/builds and demos/kept.ogg", "ogg-vorbis", 1.8, 44100, 2, {}),
    ("Edge Cases/Temp Files/kept.m4a", "m4a-aac", 1.7, 44100, 2, {}),
]

# Folders the scan skips (by name, in any case, and hidden ones), each with
# audio inside: (folder, variant).
SKIPPED = [
    ("node_modules/some-pkg/fixtures", "mp3-vbr"),
    ("Node_Modules", "flac"),
    (".hidden album", "wav16"),
    ("__pycache__", "ogg-vorbis"),
    ("Program Files (x86)/Player/Sounds", "mp3-cbr"),
    ("$RECYCLE.BIN/S-1-5", "mp3-cbr"),
    ("cmake-build-debug", "flac"),
    ("BUILD", "wav16"),
    ("PAC\u212aAGES", "mp3-vbr"),  # KELVIN SIGN: lower-cases to "packages"
    ("Artist One/First Album/Temp", "mp3-cbr"),
    ("Singles/.git/objects", "ogg-vorbis"),
]

# Real audio of one format under another format's extension: the content
# decides, and the scan lists it with its true length.
MISNAMED = [
    ("Broken & Odd/flac really.mp3", "flac", 2.7, 44100, 2),
    ("Broken & Odd/mp3 really.m4a", "mp3-vbr", 2.1, 44100, 2),
    ("Broken & Odd/wav really.ogg", "wav16", 1.9, 44100, 2),
    ("Broken & Odd/ogg really.flac", "ogg-vorbis", 2.3, 44100, 2),
]

# Files with another extension than the six the scan lists.
NOT_ACCEPTED = [
    ("Edge Cases/Not Accepted/song.mp4", "m4a-aac"),
    ("Edge Cases/Not Accepted/voice.opus", "ogg-opus"),
    ("Edge Cases/Not Accepted/sample.aiff", "aiff"),
    ("Edge Cases/Not Accepted/.mp3", "mp3-vbr"),
    ("Edge Cases/Not Accepted/noext", "mp3-vbr"),
    ("Edge Cases/Not Accepted/clip.mp3.bak", "mp3-cbr"),
    ("Edge Cases/Not Accepted/track.mp3 ", "mp3-cbr"),
]


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def true_seconds(seconds, rate):
    return round(seconds * rate) / rate


def encode(path, variant, seconds, rate, channels):
    """Encodes a chord of `seconds` (exactly round(seconds * rate) samples).

    ffmpeg picks the container by the name's extension, so it writes under the
    variant's own extension first; the file then takes its name, whatever
    extension that has."""
    extension, args = VARIANTS[variant]
    samples = round(seconds * rate)
    # Two voices and a little noise, so the lossy encoders have work to do
    # (VBR frames then differ in size).
    left = "0.3*sin(2*PI*220*t)*(0.6+0.4*sin(2*PI*0.7*t))+0.2*sin(2*PI*330*t)+0.03*(2*random(0)-1)"
    right = "0.3*sin(2*PI*277*t)+0.2*sin(2*PI*440*t+2*sin(2*PI*5*t))+0.03*(2*random(1)-1)"
    exprs = left if channels == 1 else f"{left}|{right}"
    os.makedirs(os.path.dirname(path), exist_ok=True)
    run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi",
         "-i", f"aevalsrc=exprs='{exprs}':s={rate}:d={seconds + 0.5}",
         "-af", f"atrim=end_sample={samples}"] + args + BITEXACT + [f"{path}.tmp.{extension}"])
    os.replace(f"{path}.tmp.{extension}", path)


def make_cover(path):
    run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=64x64:d=1",
         "-frames:v", "1"] + BITEXACT + [path])
    with open(path, "rb") as f:
        return f.read()


def tag(path, variant, title, artist, album, options, cover):
    family = variant.split("-")[0]
    if family == "mp3" and "id3v" in options:
        version = options["id3v"]
        encoding = 3 if version == 4 else 1  # UTF-8 in v2.4, UTF-16 in v2.3
        tags = ID3()
        tags.add(TIT2(encoding=encoding, text=title))
        tags.add(TPE1(encoding=encoding, text=artist))
        tags.add(TALB(encoding=encoding, text=album))
        tags.add(TRCK(encoding=encoding, text="1"))
        if options.get("lyrics"):
            tags.add(USLT(encoding=encoding, lang="eng", desc="", text=f"{title}\nsecond line"))
        if options.get("cover"):
            tags.add(APIC(encoding=encoding, mime="image/jpeg", type=3, desc="Cover", data=cover))
        tags.save(path, v2_version=version, v1=2 if options.get("v1") else 0)
    elif family == "flac":
        f = FLAC(path)
        f["title"], f["artist"], f["album"] = title, artist, album
        if options.get("cover"):
            p = Picture()
            p.type, p.mime, p.desc, p.data = 3, "image/jpeg", "front", cover
            p.width = p.height = 64
            p.depth = 24
            f.add_picture(p)
        f.save()
        if options.get("id3front"):  # seen in the wild: an ID3v2 tag in front of "fLaC"
            tags = ID3()
            tags.add(TIT2(encoding=3, text=title))
            tags.save(path, v2_version=3, v1=0)
    elif family == "m4a":
        f = MP4(path)
        f["\xa9nam"], f["\xa9ART"], f["\xa9alb"] = [title], [artist], [album]
        if options.get("cover"):
            f["covr"] = [MP4Cover(cover, imageformat=MP4Cover.FORMAT_JPEG)]
        f.save()
    elif family == "ogg":
        f = OggOpus(path) if variant == "ogg-opus" else OggVorbis(path)
        f["title"], f["artist"], f["album"] = title, artist, album
        f.save()
    elif family == "wav" and options.get("id3"):
        f = WAVE(path)
        f.add_tags()
        f.tags.add(TIT2(encoding=3, text=title))
        f.tags.add(TPE1(encoding=3, text=artist))
        f.tags.add(TALB(encoding=3, text=album))
        f.save()


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = os.path.abspath(sys.argv[1].rstrip("/"))
    if os.path.lexists(out):
        print(f"{out} exists; remove it first", file=sys.stderr)
        return 1
    os.makedirs(out)
    rng = random.Random(SEED)
    rows = []  # (relpath, kind, in_scan, true_s, variant)

    def at(rel):
        return os.path.join(out, rel)

    def write(rel, data, kind, variant="", in_scan=0):
        os.makedirs(os.path.dirname(at(rel)), exist_ok=True)
        with open(at(rel), "wb") as f:
            f.write(data)
        rows.append((rel, kind, in_scan, "", variant))

    # Sound first, two encoders at a time (the machine's cores).
    jobs = [(rel, variant, seconds, rate, channels) for rel, variant, seconds, rate, channels, _ in TRACKS]
    jobs += [(rel, variant, seconds, rate, channels) for rel, variant, seconds, rate, channels in MISNAMED]
    skipped = []
    for i, (folder, variant) in enumerate(SKIPPED):
        rel = f"{folder}/skipped {i}.{VARIANTS[variant][0]}"
        skipped.append((rel, variant))
        jobs.append((rel, variant, 1.0, 44100, 2))
    jobs += [(rel, variant, 1.0, 48000 if variant == "ogg-opus" else 44100, 2) for rel, variant in NOT_ACCEPTED]
    # Sources of the truncated files.
    jobs += [(".sources/vbr.mp3", "mp3-vbr", 4.0, 44100, 2), (".sources/cbr.mp3", "mp3-cbr", 4.0, 44100, 2),
             (".sources/whole.flac", "flac", 2.0, 44100, 2), (".sources/whole.m4a", "m4a-aac", 2.0, 44100, 2)]
    with ThreadPoolExecutor(2) as pool:
        list(pool.map(lambda job: encode(at(job[0]), *job[1:]), jobs))
    cover = make_cover(at(".sources/cover.jpg"))

    for rel, variant, seconds, rate, _channels, options in TRACKS:
        parts = rel.split("/")
        title = os.path.splitext(parts[-1])[0].strip()
        artist = parts[0] if len(parts) > 2 else "Various"
        tag(at(rel), variant, title, artist, parts[-2], options, cover)
        rows.append((rel, "audio", 1, f"{true_seconds(seconds, rate):.6f}", variant))
    for rel, variant, seconds, rate, _channels in MISNAMED:
        rows.append((rel, "misnamed", 1, f"{true_seconds(seconds, rate):.6f}", variant))
    for rel, variant in skipped:
        rows.append((rel, "skipdir", 0, "", variant))
    for rel, variant in NOT_ACCEPTED:
        rows.append((rel, "notaccepted", 0, "", variant))
    write("Edge Cases/Not Accepted/music.wma", rng.randbytes(5000), "notaccepted")
    write("Edge Cases/Not Accepted/README", b"no extension\n", "nonaudio")

    # Corrupt files under audio names: listed (the scan looks at names), with
    # whatever length can be read, and never a crash.
    def source(name):
        with open(at(f".sources/{name}"), "rb") as f:
            return f.read()

    vbr, cbr, flac, m4a = source("vbr.mp3"), source("cbr.mp3"), source("whole.flac"), source("whole.m4a")
    tags = ID3()
    tags.add(APIC(encoding=1, mime="image/jpeg", type=3, desc="Cover", data=cover * 4))
    tagged = at(".sources/tagged.mp3")
    with open(tagged, "wb") as f:
        f.write(vbr)
    tags.save(tagged, v2_version=3, v1=0)
    with open(tagged, "rb") as f:
        tagged_bytes = f.read()
    for name, data, what in [
        ("empty.mp3", b"", "zero bytes"),
        ("garbage.mp3", rng.randbytes(50_000), "random bytes"),
        ("text.mp3", b"this is not audio\n" * 50, "text"),
        ("zeros.mp3", bytes(65536), "64 KiB of zero bytes"),
        ("cut inside id3.mp3", tagged_bytes[:len(tagged_bytes) // 4], "ID3v2.3 with a picture, cut inside the tag"),
        ("huge id3 size.mp3", b"ID3\x03\x00\x00\x7f\x7f\x7f\x7f" + rng.randbytes(5000), "ID3 header claims 256 MB"),
        ("vbr truncated.mp3", vbr[:len(vbr) * 3 // 10], "VBR file cut to 30%"),
        ("cbr truncated.mp3", cbr[:len(cbr) * 3 // 10], "CBR file cut to 30%"),
        ("flac header only.flac", flac[:2000], "FLAC cut at 2000 bytes"),
        ("garbage.m4a", rng.randbytes(20_000), "random bytes"),
        ("m4a cut in half.m4a", m4a[:len(m4a) // 2], "MP4 cut in half"),
    ]:
        write(f"Broken & Odd/{name}", data, "corrupt", what, in_scan=1)
    for name in os.listdir(at(".sources")):
        os.remove(at(f".sources/{name}"))
    os.rmdir(at(".sources"))

    # Companions of tracks and other files the scan passes over.
    write("Artist One/First Album/cover.jpg", cover, "nonaudio")
    write("Artist One/First Album/01 - Opening.lrc", b"[00:00.00]Opening\n[00:01.50]second line\n", "nonaudio")
    write("Artist Two/2020 - Waves/notes.txt", b"ripped in 2020\n", "nonaudio")
    write("Singles/playlist.m3u", b"#EXTM3U\n", "nonaudio")
    write("Singles/desktop.ini", b"[.ShellClassInfo]\r\n", "nonaudio")
    write("Only Art/cover.jpg", cover, "nonaudio")
    write("library notes.txt", b"synthetic library\n", "nonaudio")

    # Links, which the scan never follows: to a file, to a folder, a loop to
    # the parent, a dangling one, and one among an album's tracks.
    def link(rel, target, what):
        os.makedirs(os.path.dirname(at(rel)), exist_ok=True)
        os.symlink(target, at(rel))
        rows.append((rel, "symlink", 0, "", what))

    link("Favorites (links only)/fav.mp3", "../Artist One/First Album/01 - Opening.mp3", "file link")
    link("Favorites (links only)/album link", "../Artist Two/2020 - Waves", "folder link")
    link("Favorites (links only)/dangling.mp3", "does-not-exist.mp3", "dangling")
    link("Artist One/Live/loop", "..", "folder link to its parent")
    link("Singles/linked track.flac", "../Artist One/Live/Disc 1/01 - Live.flac", "file link inside a folder")

    # Folders with nothing to list.
    for rel in ["Empty", "Only Empty/Sub1/Sub2", "Only Empty/Sub3", "Artist Two/Empty Bonus Disc"]:
        os.makedirs(at(rel), exist_ok=True)

    lines = []
    for rel, kind, in_scan, true_s, variant in rows:
        size = os.lstat(at(rel)).st_size
        lines.append((rel, kind, str(in_scan), true_s, variant, str(size)))
    lines.sort(key=lambda row: row[0].encode())
    with open(out + ".manifest.tsv", "w", encoding="utf-8") as f:
        f.write("relpath\tkind\tin_scan\ttrue_s\tvariant\tsize\n")
        for row in lines:
            f.write("\t".join(row) + "\n")
    listed = sum(1 for row in lines if row[2] == "1")
    print(f"{out}: {len(lines)} files and links, {listed} for the scan to list")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Lengths of the files whose headers lie, before and after a change.

    lengths_table.py FIXTURE_DIR CLI [CLI...]

FIXTURE_DIR is the host tests' fixture folder (build/tests/fixtures, made by
tests/make_fixtures.py); each CLI is a build's tunova-cli. Scans a copy of the
length fixtures with each CLI and prints one Markdown row per file: the
length each build reports and the full decode's length from lengths.tsv
(for cbr.mp3, the generated length).
AIFF files are copied under a ".wav" name, since the scanner lists only its
six extensions and the content decides the format.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

CASES = [
    ("vbr-noindex.mp3", "VBR MP3 without Xing/VBRI/LAME (tone, 8 s)"),
    ("vbr-noise-noindex.mp3", "VBR MP3 without an index (noise, 12 s)"),
    ("vbr-quiet-ends.mp3", "VBR MP3 without an index, silence at both ends"),
    ("vbr-cut.mp3", "VBR MP3 with an index, cut to 60 %"),
    ("cbr.mp3", "CBR MP3 without an index (header arithmetic; generated length)"),
    ("pipe.flac", "FLAC written to a pipe (no total)"),
    ("cut.flac", "FLAC cut to 55 %"),
    ("pipe.wav", "WAV written to a pipe (size unset)"),
    ("sox-pipe.wav", "WAV from sox on a pipe (size too large)"),
    ("cut.wav", "WAV cut in half (size past the end)"),
    ("pipe.aiff", "AIFF written to a pipe (no frame count)"),
    ("frag.m4a", "fragmented MP4, empty moov, one fragment"),
    ("frags.m4a", "fragmented MP4, 1 s fragments"),
    ("frags-moov.m4a", "fragmented MP4, first fragment in moov"),
    ("continued.ogg", "Ogg Vorbis, last page ends a continued packet"),
    ("last-page.ogg", "Ogg Vorbis, last page missed by TagLib's search"),
    ("one-page.ogg", "Ogg Vorbis, all audio on one page (0.1 s)"),
]


def scan(cli, folder):
    out = subprocess.run([cli, "scan_directory_native", json.dumps({"dirPath": folder})],
                         check=True, capture_output=True, text=True).stdout
    return {os.path.basename(t["path"]): t["duration"] for t in json.loads(out)["tracks"]}


def main():
    fixtures, clis = sys.argv[1], sys.argv[2:]
    decoded = dict(line.rstrip("\n").split("\t") for line in open(os.path.join(fixtures, "lengths.tsv")))
    with tempfile.TemporaryDirectory() as folder:
        names = {}
        for name, _ in CASES:
            copy = name.replace(".aiff", "-aiff.wav")
            shutil.copy(os.path.join(fixtures, name), os.path.join(folder, copy))
            names[name] = copy
        results = [scan(cli, folder) for cli in clis]
    print("| case | " + " | ".join(f"build {i + 1}" for i in range(len(clis))) + " | full decode |")
    print("|---|" + "---|" * (len(clis) + 1))
    for name, label in CASES:
        cells = [f"{r.get(names[name], float('nan')):.3f} s" for r in results]
        print(f"| {label} | " + " | ".join(cells) + f" | {float(decoded[name]):.3f} s |")


if __name__ == "__main__":
    sys.exit(main())

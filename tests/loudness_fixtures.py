#!/usr/bin/python3
"""Makes the loudness fixtures of the host tests.

    loudness_fixtures.py OUT_DIR

Tracks with ReplayGain or R128 tags in every container that carries them,
tagged with mutagen, and untagged signals encoded with ffmpeg whose integrated
loudness ffmpeg's own ebur128 filter measures. Writes OUT_DIR/loudness.tsv
(file, integrated loudness in LUFS as ffmpeg measures it).
"""
import os
import re
import subprocess
import sys

from mutagen.flac import FLAC
from mutagen.id3 import ID3, TXXX
from mutagen.mp4 import MP4, MP4FreeForm
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis
from mutagen.wave import WAVE


def encode(out, source, codec, seconds=3, channels=2):
    subprocess.run(
        ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source,
         "-t", str(seconds), "-ac", str(channels), "-map_metadata", "-1", *codec, out],
        check=True)


def ffmpeg_integrated(path, dual_mono):
    """The integrated loudness ffmpeg's ebur128 filter gives the file."""
    result = subprocess.run(
        ["ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-i", path, "-af",
         "ebur128=dualmono=true" if dual_mono else "ebur128", "-f", "null", "-"],
        check=True, capture_output=True, text=True)
    summary = result.stderr[result.stderr.rfind("Summary:"):]
    return float(re.search(r"I:\s+(-?[0-9.]+) LUFS", summary).group(1))


TAGS = {"REPLAYGAIN_TRACK_GAIN": "-7.25 dB", "REPLAYGAIN_TRACK_PEAK": "0.891251",
        "REPLAYGAIN_ALBUM_GAIN": "-6.00 dB", "REPLAYGAIN_ALBUM_PEAK": "0.977237"}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    tone = "sine=frequency=440:sample_rate=44100"

    # ReplayGain in each container's own place for it.
    mp3 = os.path.join(out, "rg.mp3")
    encode(mp3, tone, ["-c:a", "libmp3lame", "-b:a", "64k"], seconds=1)
    id3 = ID3()
    for key, value in TAGS.items():
        # Lower case in the file: the names are matched in any case.
        id3.add(TXXX(encoding=3, desc=key.lower() if key.endswith("PEAK") else key, text=[value]))
    id3.save(mp3)

    wav = os.path.join(out, "rg.wav")
    encode(wav, tone, ["-c:a", "pcm_s16le"], seconds=1)
    w = WAVE(wav)
    w.add_tags()
    for key, value in TAGS.items():
        w.tags.add(TXXX(encoding=3, desc=key, text=[value]))
    w.save()

    flac = os.path.join(out, "rg.flac")
    encode(flac, tone, ["-c:a", "flac"], seconds=1)
    f = FLAC(flac)
    for key, value in TAGS.items():
        f[key] = value
    f.save()

    ogg = os.path.join(out, "rg.ogg")
    encode(ogg, tone, ["-c:a", "libvorbis", "-q:a", "2"], seconds=1)
    o = OggVorbis(ogg)
    for key, value in TAGS.items():
        o[key.lower()] = value
    o.save()

    m4a = os.path.join(out, "rg.m4a")
    encode(m4a, tone, ["-c:a", "aac", "-b:a", "96k"], seconds=1)
    m = MP4(m4a)
    for key, value in TAGS.items():
        m["----:com.apple.iTunes:" + key] = [MP4FreeForm(value.encode())]
    m.save()

    # Opus: R128 gains, Q7.8 towards -23 LUFS (-3072/256 = -12 dB, so -7 dB
    # towards -18 LUFS; -2816/256 = -11 dB, so -6 dB).
    opus = os.path.join(out, "r128.opus.ogg")
    encode(opus, "sine=frequency=440:sample_rate=48000", ["-c:a", "libopus", "-b:a", "64k"], seconds=1)
    p = OggOpus(opus)
    p["R128_TRACK_GAIN"] = "-3072"
    p["R128_ALBUM_GAIN"] = "-2816"
    p.save()

    # Untagged signals to measure: (file, source, codec, channels).
    measured = [
        # EBU Tech 3341's first case: a 1 kHz sine at -23 dBFS on both sides reads -23 LUFS.
        # (10^(-23/20) = 0.0707946)
        ("sine-23.wav", "aevalsrc=0.0707946*sin(2*PI*1000*t)|0.0707946*sin(2*PI*1000*t):s=48000", ["-c:a", "pcm_s24le"], 2),
        ("pink.flac", "anoisesrc=color=pink:amplitude=0.5:seed=7:sample_rate=44100", ["-c:a", "flac"], 2),
        ("pink-quiet.mp3", "anoisesrc=color=pink:amplitude=0.05:seed=9:sample_rate=44100",
         ["-c:a", "libmp3lame", "-b:a", "128k"], 2),
        ("music.ogg", "sine=frequency=220:sample_rate=44100,tremolo=f=2:d=0.8", ["-c:a", "libvorbis", "-q:a", "4"], 2),
        ("voice.opus.ogg", "anoisesrc=color=brown:amplitude=0.4:seed=3:sample_rate=48000",
         ["-c:a", "libopus", "-b:a", "96k"], 2),
        ("pink.m4a", "anoisesrc=color=pink:amplitude=0.2:seed=5:sample_rate=44100", ["-c:a", "aac", "-b:a", "128k"], 2),
        ("mono.wav", "sine=frequency=500:sample_rate=22050", ["-c:a", "pcm_s16le"], 1),
    ]
    rows = []
    for name, source, codec, channels in measured:
        path = os.path.join(out, name)
        encode(path, source, codec, channels=channels)
        rows.append(f"{name}\t{ffmpeg_integrated(path, channels == 1):.2f}\n")
    with open(os.path.join(out, "loudness.tsv"), "w") as table:
        table.writelines(rows)


if __name__ == "__main__":
    main()

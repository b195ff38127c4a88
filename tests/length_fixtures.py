"""Fixtures for the length tests: files whose headers lie, as ordinary tools
make them, each with its length from a full decode.

Called by make_fixtures.py; `make(out)` writes the files into OUT and returns
(file, seconds) rows for lengths.tsv.
"""
import os
import struct
import subprocess


def run(args, **kwargs):
    return subprocess.run(args, check=True, **kwargs)


def ffmpeg(*args, stdout=None, stdin=None):
    run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", *args], stdout=stdout, stdin=stdin)


def source(kind, seconds, rate=44100):
    """lavfi input arguments: a tone, or pink noise (which makes a VBR encoder vary its rate most)."""
    if kind == "noise":
        return ["-f", "lavfi", "-i", f"anoisesrc=color=pink:seed=7:sample_rate={rate}:duration={seconds}"]
    return ["-f", "lavfi", "-i", f"sine=frequency=440:sample_rate={rate}:duration={seconds}"]


def to_pipe(path, args):
    """Encodes with ffmpeg writing to a pipe, so it cannot go back to fill in sizes."""
    with open(path, "wb") as f:
        p = subprocess.Popen(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", *args, "-"],
                             stdout=subprocess.PIPE)
        for chunk in iter(lambda: p.stdout.read(65536), b""):
            f.write(chunk)
        if p.wait() != 0:
            raise RuntimeError(f"ffmpeg failed for {path}")


def decoded_seconds(path):
    """The length of a full decode: every sample ffmpeg's decoder puts out."""
    rate = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                           "stream=sample_rate", "-of", "csv=p=0", path],
                          check=True, capture_output=True, text=True).stdout.strip()
    pcm = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1",
                          "-f", "s16le", "-"], check=True, capture_output=True).stdout
    return len(pcm) / 2 / int(rate)


# ---- Ogg pages, rewritten so the last page sits where TagLib's backward
# search for "OggS" cannot see it (its capture pattern straddling one of that
# search's 1 KiB blocks counted from the end of the file).

def _crc_table():
    table = []
    for i in range(256):
        r = i << 24
        for _ in range(8):
            r = ((r << 1) ^ 0x04C11DB7) if r & 0x80000000 else (r << 1)
        table.append(r & 0xFFFFFFFF)
    return table


CRC = _crc_table()


def page_bytes(flags, granule, serial, sequence, lacing, body):
    header = struct.pack("<4sBBqIII", b"OggS", 0, flags, granule, serial, sequence, 0) + bytes([len(lacing)]) + bytes(lacing)
    page = bytearray(header + body)
    crc = 0
    for b in page:
        crc = ((crc << 8) ^ CRC[((crc >> 24) ^ b) & 0xFF]) & 0xFFFFFFFF
    page[22:26] = struct.pack("<I", crc)
    return bytes(page)


def read_pages(data):
    pages, pos = [], 0
    while pos + 27 <= len(data):
        assert data[pos:pos + 4] == b"OggS"
        flags, granule, serial, sequence = struct.unpack("<BqII", data[pos + 5:pos + 22])
        n = data[pos + 26]
        lacing = list(data[pos + 27:pos + 27 + n])
        body = data[pos + 27 + n:pos + 27 + n + sum(lacing)]
        pages.append(dict(flags=flags, granule=granule, serial=serial, sequence=sequence, lacing=lacing, body=body))
        pos += 27 + n + sum(lacing)
    return pages


def lacing_for(length, ends=True):
    values = [255] * (length // 255)
    if ends:
        values.append(length % 255)
    return values


def hide_last_page(path, split_last_packet=False):
    """Pads the last packet (a Vorbis decoder ignores bytes after a packet's
    end) until the last page's length is 1022 modulo 1024. With
    `split_last_packet` the last page must hold that one packet alone, which
    is first spread over two pages, so the last page holds only the end of a
    continued packet."""
    with open(path, "rb") as f:
        pages = read_pages(f.read())
    last = pages.pop()
    # The lacing values before the last packet, and that packet's bytes.
    ends = [i for i, v in enumerate(last["lacing"]) if v < 255]
    keep = last["lacing"][:ends[-2] + 1] if len(ends) > 1 else []
    packet = last["body"][sum(keep):]
    flags = 0x04
    tail_pages = []
    if split_last_packet:
        assert not keep and not (last["flags"] & 1), "the last page must hold one whole packet"
        # One full segment on a page of its own: no packet ends there.
        tail_pages.append(dict(flags=0, granule=-1, lacing=[255], body=packet[:255]))
        packet = packet[255:]
        flags |= 0x01
    for pad in range(0, 2048):
        lacing = keep + lacing_for(len(packet) + pad)
        if (27 + len(lacing) + sum(keep) + len(packet) + pad) % 1024 == 1022:
            break
    tail_pages.append(dict(flags=flags | (last["flags"] & 1), granule=last["granule"], lacing=lacing,
                           body=last["body"][:sum(keep)] + packet + bytes(pad)))
    out = b"".join(page_bytes(p["flags"], p["granule"], p["serial"], p["sequence"], p["lacing"], p["body"])
                   for p in pages)
    for sequence, p in enumerate(tail_pages, last["sequence"]):
        out += page_bytes(p["flags"], p["granule"], last["serial"], sequence, p["lacing"], p["body"])
    with open(path, "wb") as f:
        f.write(out)


def make(out):
    rows = []

    def path(name):
        return os.path.join(out, name)

    def decoded(name):
        rows.append((name, decoded_seconds(path(name))))

    # MPEG audio: variable bit rate without any index frame, tone and noise;
    # and a VBR file with an index, cut short (the index then describes audio
    # that is not there).
    ffmpeg(*source("sine", 8), "-ac", "2", "-c:a", "libmp3lame", "-q:a", "2", "-write_xing", "0", path("vbr-noindex.mp3"))
    decoded("vbr-noindex.mp3")
    ffmpeg(*source("noise", 12), "-ac", "2", "-c:a", "libmp3lame", "-q:a", "2", "-write_xing", "0",
           path("vbr-noise-noindex.mp3"))
    decoded("vbr-noise-noindex.mp3")
    # Silence at both ends is coded at the lowest bit rate, so the first and
    # last frames agree and only frames from the middle show the variation.
    ffmpeg("-f", "lavfi", "-i", "anoisesrc=color=pink:seed=7:duration=4,adelay=3s:all=1,apad=pad_dur=3",
           "-ac", "2", "-c:a", "libmp3lame", "-q:a", "2", "-write_xing", "0", path("vbr-quiet-ends.mp3"))
    decoded("vbr-quiet-ends.mp3")
    ffmpeg(*source("noise", 10), "-ac", "2", "-c:a", "libmp3lame", "-q:a", "4", path("vbr-indexed.mp3"))
    with open(path("vbr-indexed.mp3"), "rb") as f:
        data = f.read()
    with open(path("vbr-cut.mp3"), "wb") as f:
        f.write(data[:len(data) * 6 // 10])
    decoded("vbr-cut.mp3")

    # A FLAC file cut short: STREAMINFO promises more than is there.
    ffmpeg(*source("noise", 6), "-ac", "2", "-c:a", "flac", path("whole.flac"))
    with open(path("whole.flac"), "rb") as f:
        data = f.read()
    with open(path("cut.flac"), "wb") as f:
        f.write(data[:len(data) * 55 // 100])
    os.remove(path("whole.flac"))
    decoded("cut.flac")

    # FLAC, WAV and AIFF written to a pipe: no total, no sizes.
    to_pipe(path("pipe.flac"), [*source("sine", 6), "-ac", "2", "-c:a", "flac", "-f", "flac"])
    decoded("pipe.flac")
    to_pipe(path("pipe.wav"), [*source("sine", 5, 22050), "-ac", "1", "-c:a", "pcm_s16le", "-f", "wav"])
    decoded("pipe.wav")
    # The same through sox, which writes its largest size when the length is unknown.
    with open(path("pipe.raw"), "wb") as raw:
        ffmpeg(*source("sine", 4.5), "-ac", "2", "-f", "s16le", "-", stdout=raw)
    with open(path("pipe.raw"), "rb") as raw, open(path("sox-pipe.wav"), "wb") as wav:
        run(["sox", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "2", "-", "-t", "wav", "-"],
            stdin=raw, stdout=wav)
    os.remove(path("pipe.raw"))
    decoded("sox-pipe.wav")
    # ffmpeg's own decoder cannot read an AIFF without sizes; the length is the generated one.
    to_pipe(path("pipe.aiff"), [*source("sine", 3.5), "-ac", "2", "-c:a", "pcm_s16be", "-f", "aiff"])
    rows.append(("pipe.aiff", 3.5))
    # A WAV cut short: its data chunk's size runs past the end of the file.
    ffmpeg(*source("sine", 6), "-ac", "2", "-c:a", "pcm_s16le", path("whole.wav"))
    with open(path("whole.wav"), "rb") as f:
        data = f.read()
    with open(path("cut.wav"), "wb") as f:
        f.write(data[:len(data) // 2])
    os.remove(path("whole.wav"))
    decoded("cut.wav")

    # Fragmented MP4: one fragment after an empty movie box, and many.
    ffmpeg(*source("sine", 7), "-ac", "2", "-c:a", "aac", "-movflags", "frag_keyframe+empty_moov", path("frag.m4a"))
    decoded("frag.m4a")
    ffmpeg(*source("sine", 7), "-ac", "2", "-c:a", "aac", "-movflags", "frag_keyframe+empty_moov",
           "-frag_duration", "1000000", path("frags.m4a"))
    decoded("frags.m4a")
    ffmpeg(*source("sine", 7), "-ac", "2", "-c:a", "aac", "-movflags", "frag_keyframe",
           "-frag_duration", "1000000", path("frags-moov.m4a"))
    decoded("frags-moov.m4a")

    # Ogg Vorbis whose last page TagLib's search misses: a last page holding
    # the end of a continued packet, a plain last page, and a stream so short
    # that all its audio is on one page. Pages of one packet each (a page
    # duration of 1 ms) let the last packet be spread over two pages.
    for name, seconds, split in (("continued.ogg", 3, True), ("last-page.ogg", 3, False), ("one-page.ogg", 0.1, False)):
        ogg_args = ["-page_duration", "1000"] if split else []
        ffmpeg(*source("noise", seconds), "-ac", "2", "-c:a", "libvorbis", "-q:a", "6", *ogg_args, path(name))
        hide_last_page(path(name), split)
        decoded(name)
    return rows

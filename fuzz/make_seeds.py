#!/usr/bin/python3
"""Writes the fuzz targets' seed corpus: small, valid (and a few nearly valid)
inputs built byte by byte here, one folder per target.

    fuzz/make_seeds.py [CORPUS_DIR]      (default: fuzz/corpus beside this file)

The files are committed; run this again after changing it. Each seed is a
starting point that reaches deep into one reader (a tag frame, a metadata
block, an atom), so the fuzzer does not have to discover the formats' magic
numbers and length fields by itself.
"""
import base64
import os
import struct
import sys

# A 1x1 PNG image, as a cover.
PNG = base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==")


# ---- ID3v2 -------------------------------------------------------------------

def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def frame(version, frame_id, body):
    if version == 2:  # three-character id, 24-bit size, no flags
        return frame_id.encode() + struct.pack(">I", len(body))[1:] + body
    size = syncsafe(len(body)) if version == 4 else struct.pack(">I", len(body))
    return frame_id.encode() + size + b"\0\0" + body


def text_frame(version, frame_id, text, encoding=3):
    data = text.encode({0: "latin-1", 1: "utf-16", 3: "utf-8"}[encoding])
    return frame(version, frame_id, bytes([encoding]) + data)


def id3(version, frames):
    body = b"".join(frames)
    return b"ID3" + bytes([version, 0, 0]) + syncsafe(len(body)) + body


def id3_full(version):
    enc = 1 if version < 4 else 3  # UTF-16 with BOM in 2.2/2.3, UTF-8 in 2.4
    if version == 2:
        ids = ("TT2", "TP1", "TAL", "ULT")
        picture = frame(2, "PIC", b"\0PNG\x03\0" + PNG)
    else:
        ids = ("TIT2", "TPE1", "TALB", "USLT")
        picture = frame(version, "APIC", b"\0image/png\0\x03\0" + PNG)
    # Lyrics: encoding, language, an empty description, the text.
    if enc == 1:
        lyrics = b"\x01heb" + "".encode("utf-16") + b"\0\0" + "שורה\nline".encode("utf-16")
    else:
        lyrics = b"\x03heb\0" + "שורה\nline".encode()
    return id3(version, [
        text_frame(version, ids[0], "כותרת Title", enc),
        text_frame(version, ids[1], "Artist", 0),
        text_frame(version, ids[2], "Album", enc),
        frame(version, ids[3], lyrics),
        picture,
    ])


def id3_synced_lyrics(time_format):
    """A SYLT frame (UTF-8, lyrics; times in MPEG frames (1) or milliseconds
    (2)) of syllables whose lines begin with a line break."""
    body = b"\x03eng" + bytes([time_format, 1]) + b"\0"
    for text, time in (("Hel", 10), ("lo", 20), ("\nשורה", 40)):
        body += text.encode() + b"\0" + struct.pack(">I", time)
    return id3(4, [frame(4, "SYLT", body)])


# ---- MPEG audio and ADTS -----------------------------------------------------

def mpeg_frames(count):
    # MPEG-1 Layer III, 32 kbit/s, 44.1 kHz, no padding: 104 bytes a frame.
    return (b"\xff\xfb\x10\x64" + bytes(100)) * count


def adts_frames(count, rate_index=4, payload=8, crc=False):
    out = b""
    for _ in range(count):
        header_size = 9 if crc else 7
        length = header_size + payload
        h = bytearray(header_size)
        h[0] = 0xFF                                  # sync word, first 8 of 12 bits
        h[1] = 0xF0 | (0 if crc else 1)              # sync, MPEG-4, layer 0, "protection absent"
        h[2] = (1 << 6) | (rate_index << 2)          # AAC LC, sample rate index, channels (high bit)
        h[3] = (2 << 6) | ((length >> 11) & 0x03)    # two channels, frame length (bits 12-11)
        h[4] = (length >> 3) & 0xFF                  # frame length (bits 10-3)
        h[5] = ((length & 0x07) << 5) | 0x1F         # frame length (bits 2-0), buffer fullness
        h[6] = 0xFC                                  # buffer fullness, one raw data block
        out += bytes(h) + bytes(payload)
    return out


# ---- FLAC ----------------------------------------------------------------------

def flac_block(kind, body, last=False):
    return bytes([(0x80 if last else 0) | kind]) + struct.pack(">I", len(body))[1:] + body


def streaminfo(rate=44100, channels=2, bits=16, samples=88200):
    packed = (rate << 44) | ((channels - 1) << 41) | ((bits - 1) << 36) | samples
    return struct.pack(">HHII", 4096, 4096, 0, 0)[:10] + packed.to_bytes(8, "big") + bytes(16)


def vorbis_comment(fields):
    out = struct.pack("<I", 6) + b"seeder" + struct.pack("<I", len(fields))
    for field in fields:
        data = field.encode()
        out += struct.pack("<I", len(data)) + data
    return out


def flac_picture():
    mime, desc = b"image/png", b"cover"
    return (struct.pack(">II", 3, len(mime)) + mime + struct.pack(">I", len(desc)) + desc +
            struct.pack(">IIIII", 1, 1, 32, 0, len(PNG)) + PNG)


COMMENTS = ["TITLE=כותרת", "ARTIST=Artist", "ALBUM=Album", "LYRICS=[00:01.00]line"]


def flac():
    return (b"fLaC" + flac_block(0, streaminfo()) + flac_block(4, vorbis_comment(COMMENTS)) +
            flac_block(6, flac_picture()) + flac_block(1, bytes(8), last=True))


# ---- Ogg -----------------------------------------------------------------------

def ogg_crc(data):
    crc = 0
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def ogg_page(packet, sequence, header_type=0, granule=0):
    lacing = [255] * (len(packet) // 255) + [len(packet) % 255]
    header = (b"OggS\0" + bytes([header_type]) + struct.pack("<qII", granule, 0x5EED, sequence) +
              b"\0\0\0\0" + bytes([len(lacing)]) + bytes(lacing))
    page = bytearray(header + packet)
    page[22:26] = struct.pack("<I", ogg_crc(page))
    return bytes(page)


def ogg_vorbis():
    ident = b"\x01vorbis" + struct.pack("<IBIiii", 0, 2, 44100, 0, 128000, 0) + b"\xb8\x01"
    comment = b"\x03vorbis" + vorbis_comment(COMMENTS) + b"\x01"
    return ogg_page(ident, 0, 2) + ogg_page(comment, 1) + ogg_page(b"\0" * 4, 2, 4, 88200)


def ogg_opus():
    head = b"OpusHead" + struct.pack("<BBHIhB", 1, 2, 312, 48000, 0, 0)
    tags = b"OpusTags" + vorbis_comment(COMMENTS)
    return ogg_page(head, 0, 2) + ogg_page(tags, 1) + ogg_page(b"\xfc\xff\xfe", 2, 4, 96312)


# ---- RIFF WAVE and AIFF ----------------------------------------------------------

def chunk(name, body, big_endian=False):
    size = struct.pack(">I" if big_endian else "<I", len(body))
    return name + size + body + (b"\0" if len(body) % 2 else b"")


def wav():
    fmt = struct.pack("<HHIIHH", 1, 1, 8000, 16000, 2, 16)
    body = b"WAVE" + chunk(b"fmt ", fmt) + chunk(b"data", bytes(320)) + chunk(b"id3 ", id3_full(3))
    return chunk(b"RIFF", body)


def aiff():
    # 80-bit extended float 8000.0: exponent 0x400B, mantissa 0xFA00...
    rate = b"\x40\x0b\xfa" + bytes(7)
    comm = struct.pack(">hIh", 1, 160, 16) + rate
    ssnd = struct.pack(">II", 0, 0) + bytes(320)
    body = b"AIFF" + chunk(b"COMM", comm, True) + chunk(b"SSND", ssnd, True) + chunk(b"ID3 ", id3_full(3), True)
    return chunk(b"FORM", body, True)


# ---- MP4 -----------------------------------------------------------------------

def atom(name, body):
    return struct.pack(">I", 8 + len(body)) + name + body


def mp4():
    mvhd = atom(b"mvhd", bytes(4) + struct.pack(">IIII", 0, 0, 1000, 2500) + bytes(80))

    def item(name, kind, data):
        return atom(name, atom(b"data", struct.pack(">II", kind, 0) + data))
    ilst = atom(b"ilst",
                item(b"\xa9nam", 1, "כותרת".encode()) + item(b"\xa9ART", 1, b"Artist") +
                item(b"\xa9alb", 1, b"Album") + item(b"\xa9lyr", 1, b"line") + item(b"covr", 14, PNG))
    hdlr = atom(b"hdlr", bytes(8) + b"mdirappl" + bytes(9))
    meta = atom(b"meta", bytes(4) + hdlr + ilst)
    moov = atom(b"moov", mvhd + atom(b"udta", meta))
    return atom(b"ftyp", b"M4A \0\0\0\0M4A mp42isom") + moov + atom(b"mdat", bytes(16))


# ---- The corpora -------------------------------------------------------------------

def audio_seeds():
    return {
        "id3v22.mp3": id3_full(2) + mpeg_frames(3),
        "id3v23.mp3": id3_full(3) + mpeg_frames(3),
        "id3v24.mp3": id3_full(4) + mpeg_frames(3),
        "bare.mp3": mpeg_frames(4),
        "sylt-ms.mp3": id3_synced_lyrics(2) + mpeg_frames(3),
        "sylt-frames.mp3": id3_synced_lyrics(1) + mpeg_frames(3),
        "id3-then-flac.flac": id3(3, [text_frame(3, "TIT2", "Front", 0)]) + flac(),
        "tags.flac": flac(),
        "vorbis.ogg": ogg_vorbis(),
        "opus.ogg": ogg_opus(),
        "id3chunk.wav": wav(),
        "id3chunk.aiff": aiff(),
        "ilst.m4a": mp4(),
        "frames.aac": adts_frames(6),
        "id3-then-adts.aac": id3(4, [text_frame(4, "TIT2", "Front")]) + adts_frames(3, rate_index=3),
        "crc-cut-short.aac": adts_frames(3, rate_index=11, crc=True)[:-3],
    }


TEXT_SEEDS = {
    "lyrics.lrc": "[ti:שיר]\n[00:01.50]שורה ראשונה\n[00:03.00]second line\n".encode(),
    "bom.m3u8": b"\xef\xbb\xbf#EXTM3U\n#EXTINF:3,Artist - Title\n/music/a b/track.mp3\n",
    "latin1.txt": "caf\xe9\n".encode("latin-1"),
    "overlong.txt": b"/\xc0\xaf..\xe0\x80\xaf",
    "surrogate.txt": b"\xed\xa0\x80\xed\xb0\x80",
    "beyond.txt": b"\xf4\x90\x80\x80 \xf0\x9f\x8e\xb5",
    "cut-short.txt": b"\xd7\xa9\xd7",
    "kelvin.txt": "PAC\u212aAGES İstanbul ẞ".encode(),
    "base64.txt": b"iVBORw0KGgo=",
    "path.txt": b"/music/./album//01. track.tar.gz/",
    "dotfile.txt": b"dir/.hidden",
}


def bridge_seed(command, args):
    return (command + "\n" + args).encode()


BRIDGE_SEEDS = {
    "metadata": bridge_seed("parse_metadata_native", '{"filePath":"track.mp3"}'),
    "lrc": bridge_seed("read_lrc_file", '{"filePath":"track.mp3"}'),
    "embedded-lyrics": bridge_seed("read_embedded_lyrics", '{"filePath":"track.mp3"}'),
    "text": bridge_seed("read_text_file", '{"filePath":"notes.txt"}'),
    "write-text": bridge_seed("write_text_file", '{"filePath":"new.txt","content":"שלום\\n"}'),
    "scan": bridge_seed("scan_directory_native", '{"dirPath":"music"}'),
    "tags": bridge_seed(
        "write_mp3_tags",
        '{"filePath":"track.mp3","tags":{"title":"כותרת","artist":null,"album":"Album",'
        '"unsyncedLyrics":"line","coverImageBase64":"iVBORw0KGgo=","coverImageMime":"image/png"}}'),
    "tags-duplicate": bridge_seed("write_mp3_tags", '{"filePath":"track.mp3","tags":{"title":"a","title":"b"}}'),
    "wrong-type": bridge_seed("read_text_file", '{"filePath":7}'),
    "missing": bridge_seed("write_text_file", '{"filePath":"new.txt"}'),
    "not-object": bridge_seed("read_text_file", '["notes.txt"]'),
    "broken-json": bridge_seed("read_text_file", '{"filePath":"notes.txt"'),
    "empty-args": bridge_seed("parse_metadata_native", ""),
    "unknown": bridge_seed("no_such_command", "{}"),
    "nul-read": bridge_seed("read_text_file", '{"filePath":"notes.txt\\u0000.x"}'),
    "nul-write": bridge_seed("write_text_file", '{"filePath":"n\\u0000ul.txt","content":"x"}'),
}

# The body size, a newline, then the Range header as the engine passes it.
RANGE_SEEDS = {
    "middle": b"20000\nbytes=1000-1999",
    "open-end": b"20000\nbytes=5000-",
    "suffix": b"20000\nbytes=-100",
    "at-end": b"20000\nbytes=20000-",
    "past-end": b"20000\nbytes=999999-",
    "empty-body": b"0\nbytes=0-",
    "loose": b"20000\n BYTES = +10 - +20 ",
    "list": b"20000\nbytes=0-1,5-9",
    "suffix-plus": b"20000\nbytes=-+10",
    "other-unit": b"20000\nitems=0-1",
}


def packed_lengths(entries):
    """The library cache's packed lengths: a count, then per file its size,
    modification time, length and path size, then the paths."""
    out = struct.pack("<Q", len(entries))
    for path, size, mtime, duration in entries:
        out += struct.pack("<QqdI", size, mtime, duration, len(path))
    return out + b"".join(path for path, *_ in entries)


LENGTH_SEEDS = {
    "none": packed_lengths([]),
    "one": packed_lengths([(b"/music/a.mp3", 4000, 1700000000000000000, 3.5)]),
    "several": packed_lengths([
        (b"/music/a.mp3", 4000, 1700000000000000000, 3.5),
        (b"/music/\xd7\xa9\xd7\x99\xd7\xa8.flac", 0, -1, float("nan")),
        (b"/music/sub/\xff.wav", 2**64 - 1, 0, 0.0),
    ]),
    "cut-short": packed_lengths([(b"/music/a.mp3", 1, 2, 3.0)])[:-3],
}


def write(directory, seeds):
    os.makedirs(directory, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    audio = audio_seeds()
    write(os.path.join(out, "metadata"), audio)
    write(os.path.join(out, "audio_length"), audio)
    write(os.path.join(out, "text"), TEXT_SEEDS)
    write(os.path.join(out, "bridge"), BRIDGE_SEEDS)
    write(os.path.join(out, "byte_range"), RANGE_SEEDS)
    write(os.path.join(out, "known_lengths"), LENGTH_SEEDS)


if __name__ == "__main__":
    main()

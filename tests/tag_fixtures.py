"""Copies of the tone fixtures tagged with the tags a library is sorted by
(album artist, track and disc numbers with totals, date, genres, composer,
several artists), one per container and tagging custom, written by mutagen.

make() writes them and returns a table of what mutagen itself reads back from
each file, in the reader's terms (numbers and totals apart, lists as lists),
so the host test compares our reader with an independent one.
"""
import os
import shutil

from mutagen.aiff import AIFF
from mutagen.flac import FLAC
from mutagen.id3 import ID3, TCOM, TCON, TDRC, TIT2, TPE1, TPE2, TPOS, TRCK
from mutagen.mp4 import MP4
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis
from mutagen.wave import WAVE


def id3_frames(tags, version4=True):
    tags.add(TIT2(encoding=3, text="Tagged"))
    if version4:
        tags.add(TPE1(encoding=3, text=["Ada", "בן"]))
        tags.add(TCON(encoding=3, text=["Rock", "Jazz"]))
        tags.add(TDRC(encoding=3, text="2019-05-03"))
        tags.add(TRCK(encoding=3, text="3/12"))
        tags.add(TPOS(encoding=3, text="1/2"))
    else:
        tags.add(TPE1(encoding=1, text="Ada"))
        tags.add(TCON(encoding=1, text="(17)"))  # a genre by its number
        tags.add(TDRC(encoding=1, text="1998"))  # written as TYER in version 2.3
        tags.add(TRCK(encoding=1, text="05"))
    tags.add(TPE2(encoding=3, text="להקה Various"))
    tags.add(TCOM(encoding=3, text="Composer C"))


def number_pair(text):
    if not text:
        return None, None
    head, _, tail = text.partition("/")
    def number(t):
        t = t.strip()
        return int(t) if t.isdigit() and int(t) > 0 else None
    return number(head), number(tail)


def from_id3(tags):
    def text(key):
        return str(tags[key].text[0]) if key in tags and tags[key].text else None
    track, tracks = number_pair(text("TRCK"))
    disc, discs = number_pair(text("TPOS"))
    return {
        "albumArtist": text("TPE2"),
        "artists": [str(t) for t in tags["TPE1"].text] if "TPE1" in tags else [],
        "trackNumber": track, "trackTotal": tracks, "discNumber": disc, "discTotal": discs,
        "year": str(tags["TDRC"].text[0]) if "TDRC" in tags else None,
        "genres": list(tags["TCON"].genres) if "TCON" in tags else [],
        "composer": text("TCOM"),
    }


def from_vorbis(tags):
    def first(*keys):
        for k in keys:
            if k in tags and tags[k]:
                return tags[k][0]
        return None
    track, tracks = number_pair(first("tracknumber"))
    disc, discs = number_pair(first("discnumber"))
    return {
        "albumArtist": first("albumartist"),
        "artists": list(tags.get("artist", [])),
        "trackNumber": track, "trackTotal": tracks or number_pair(first("tracktotal", "totaltracks"))[0],
        "discNumber": disc, "discTotal": discs or number_pair(first("disctotal", "totaldiscs"))[0],
        "year": first("date"),
        "genres": list(tags.get("genre", [])),
        "composer": first("composer"),
    }


def from_mp4(tags):
    def first(key):
        return tags[key][0] if key in tags and tags[key] else None
    trkn, disk = first("trkn") or (None, None), first("disk") or (None, None)
    return {
        "albumArtist": first("aART"),
        "artists": list(tags.get("\xa9ART", [])),
        "trackNumber": trkn[0] or None, "trackTotal": trkn[1] or None,
        "discNumber": disk[0] or None, "discTotal": disk[1] or None,
        "year": first("\xa9day"),
        "genres": list(tags.get("\xa9gen", [])),
        "composer": first("\xa9wrt"),
    }


def make(out):
    def copy(src, dst):
        shutil.copy(os.path.join(out, src), os.path.join(out, dst))
        return os.path.join(out, dst)

    table = {}

    for name, version in (("details-v24.mp3", 4), ("details-v23.mp3", 3)):
        path = copy("cbr.mp3", name)
        tags = ID3()
        id3_frames(tags, version == 4)
        tags.save(path, v2_version=version)
        table[name] = from_id3(ID3(path))

    for src, name, cls in (("tone.wav", "details.wav", WAVE), ("tone.aiff", "details.aiff", AIFF)):
        f = cls(copy(src, name))
        f.add_tags()
        id3_frames(f.tags)
        f.save()
        table[name] = from_id3(cls(os.path.join(out, name)).tags)

    # Vorbis comments in three customs: totals under keys of their own,
    # "n/total" in one value, and the other spelling of the total's key.
    f = FLAC(copy("tone.flac", "details.flac"))
    f["TITLE"] = "Tagged"
    f["ARTIST"] = ["Ada", "בן"]
    f["ALBUMARTIST"] = "להקה Various"
    f["TRACKNUMBER"], f["TRACKTOTAL"] = "3", "12"
    f["DISCNUMBER"], f["DISCTOTAL"] = "1", "2"
    f["DATE"] = "2019"
    f["GENRE"] = ["Rock", "Jazz"]
    f["COMPOSER"] = "Composer C"
    f.save()
    table["details.flac"] = from_vorbis(FLAC(os.path.join(out, "details.flac")))

    o = OggVorbis(copy("vorbis.ogg", "details.ogg"))
    o["ARTIST"] = "Ada"
    o["TRACKNUMBER"] = "3/12"
    o["DISCNUMBER"] = "2/2"
    o["DATE"] = "2001-09-11"
    o["GENRE"] = ["Electronic", "Ambient", "Drone"]
    o.save()
    table["details.ogg"] = from_vorbis(OggVorbis(os.path.join(out, "details.ogg")))

    o = OggOpus(copy("opus.ogg", "details-opus.ogg"))
    o["ARTIST"] = ["Ada", "Ben", "Cy"]
    o["TRACKNUMBER"], o["TOTALTRACKS"] = "7", "9"
    o["COMPOSER"] = "Composer C"
    o.save()
    table["details-opus.ogg"] = from_vorbis(OggOpus(os.path.join(out, "details-opus.ogg")))

    m = MP4(copy("aac.m4a", "details.m4a"))
    m["\xa9nam"] = "Tagged"
    m["\xa9ART"] = ["Ada", "בן"]
    m["aART"] = "להקה Various"
    m["trkn"] = [(3, 12)]
    m["disk"] = [(1, 2)]
    m["\xa9day"] = "2019"
    m["\xa9gen"] = ["Rock", "Jazz"]
    m["\xa9wrt"] = "Composer C"
    m.save()
    table["details.m4a"] = from_mp4(MP4(os.path.join(out, "details.m4a")))

    # No sorting tags at all: every item empty.
    table["cbr.mp3"] = {"albumArtist": None, "artists": [], "trackNumber": None, "trackTotal": None,
                        "discNumber": None, "discTotal": None, "year": None, "genres": [], "composer": None}
    return table

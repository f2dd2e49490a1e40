#!/usr/bin/python3
"""Makes the small tagged audio files the music tests read.

Usage: make_album.py ALBUM.json
ALBUM.json: {"files": [{"path", "format", "seconds", "tags": {...},
             "front", "back", "id3": "v23" | "v24" | "v1"}]}
format: flac mp3 ogg opus m4a wv wav. tags: title artist albumartist album
date track disc discsubtitle (text). front/back: picture files to embed.
"id3": "v1" writes only an ID3v1 tag, its text in Latin-1.
"""
import base64
import json
import subprocess
import sys

from mutagen.apev2 import APEValue, BINARY
from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, ID3, TALB, TDRC, TIT2, TPE1, TPE2, TPOS, TRCK, TSST, TYER
from mutagen.mp4 import MP4, MP4Cover
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis
from mutagen.wave import WAVE
from mutagen.wavpack import WavPack

CODEC = {"flac": ["-c:a", "flac"], "mp3": ["-c:a", "libmp3lame", "-b:a", "32k"],
         "ogg": ["-c:a", "libvorbis"], "opus": ["-c:a", "libopus", "-b:a", "16k"],
         "m4a": ["-c:a", "aac", "-b:a", "32k"], "wv": ["-c:a", "wavpack"], "wav": ["-c:a", "pcm_s16le"]}


def audio(path, fmt, seconds):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=%d:duration=%s" % (48000 if fmt == "opus" else 22050, seconds),
                    "-ac", "1", "-map_metadata", "-1", "-fflags", "+bitexact"] + CODEC[fmt] + [path],
                   check=True)


def data(path):
    with open(path, "rb") as f:
        return f.read()


def mime(data_):
    return "image/png" if data_.startswith(b"\x89PNG") else "image/jpeg"


def flac_picture(kind, data_):
    p = Picture()
    p.type = kind
    p.mime = mime(data_)
    p.data = data_
    return p


def xiph(f, tags, entry):
    names = {"title": "TITLE", "artist": "ARTIST", "albumartist": "ALBUMARTIST", "album": "ALBUM",
             "date": "DATE", "track": "TRACKNUMBER", "disc": "DISCNUMBER", "discsubtitle": "DISCSUBTITLE"}
    for k, v in tags.items():
        f[names[k]] = v
    pics = []
    for kind, key in ((3, "front"), (4, "back")):
        if entry.get(key):
            pics.append(flac_picture(kind, data(entry[key])))
    return pics


def id3_frames(tag, tags, entry, v24):
    frames = {"title": TIT2, "artist": TPE1, "albumartist": TPE2, "album": TALB, "track": TRCK, "disc": TPOS,
              "discsubtitle": TSST}
    for k, v in tags.items():
        if k == "date":
            tag.add((TDRC if v24 else TYER)(encoding=3 if v24 else 1, text=v))
        else:
            tag.add(frames[k](encoding=3 if v24 else 1, text=v))
    for kind, key in ((3, "front"), (4, "back")):
        if entry.get(key):
            d = data(entry[key])
            tag.add(APIC(encoding=0, mime=mime(d), type=kind, desc=key, data=d))


def id3v1(path, tags):
    def field(v, n):
        return v.encode("latin-1")[:n].ljust(n, b"\0")
    track = int(tags.get("track", "0").split("/")[0])
    tag = (b"TAG" + field(tags.get("title", ""), 30) + field(tags.get("artist", ""), 30)
           + field(tags.get("album", ""), 30) + field(tags.get("date", ""), 4) + field("", 28)
           + b"\0" + bytes([track]) + b"\xff")
    with open(path, "ab") as f:
        f.write(tag)


def make(entry):
    path, fmt, tags = entry["path"], entry["format"], entry.get("tags", {})
    audio(path, fmt, entry.get("seconds", 2))
    if fmt == "flac":
        f = FLAC(path)
        for p in xiph(f, tags, entry):
            f.add_picture(p)
        f.save()
    elif fmt in ("ogg", "opus"):
        f = (OggVorbis if fmt == "ogg" else OggOpus)(path)
        pics = xiph(f, tags, entry)
        if pics:
            f["METADATA_BLOCK_PICTURE"] = [base64.b64encode(p.write()).decode("ascii") for p in pics]
        f.save()
    elif fmt == "mp3":
        if entry.get("id3") == "v1":
            id3v1(path, tags)
            return
        tag = ID3()
        v24 = entry.get("id3", "v24") == "v24"
        id3_frames(tag, tags, entry, v24)
        tag.save(path, v2_version=4 if v24 else 3)
    elif fmt == "wav":
        f = WAVE(path)
        f.add_tags()
        id3_frames(f.tags, tags, entry, True)
        f.save()
    elif fmt == "m4a":
        f = MP4(path)
        names = {"title": "\xa9nam", "artist": "\xa9ART", "albumartist": "aART", "album": "\xa9alb",
                 "date": "\xa9day"}
        for k, v in tags.items():
            if k in names:
                f[names[k]] = [v]
            elif k in ("track", "disc"):
                parts = [int(x) for x in v.split("/")] + [0]
                f["trkn" if k == "track" else "disk"] = [(parts[0], parts[1])]
        if entry.get("front"):
            d = data(entry["front"])
            f["covr"] = [MP4Cover(d, MP4Cover.FORMAT_PNG if mime(d) == "image/png" else MP4Cover.FORMAT_JPEG)]
        f.save()
    elif fmt == "wv":
        f = WavPack(path)
        f.add_tags()
        names = {"title": "Title", "artist": "Artist", "albumartist": "Album Artist", "album": "Album",
                 "date": "Year", "track": "Track", "disc": "Disc", "discsubtitle": "DiscSubtitle"}
        for k, v in tags.items():
            f[names[k]] = v
        for key, name in (("front", "Cover Art (Front)"), ("back", "Cover Art (Back)")):
            if entry.get(key):
                f[name] = APEValue(key.encode() + b".jpg\0" + data(entry[key]), BINARY)
        f.save()
    else:
        raise SystemExit("unknown format " + fmt)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        album = json.load(f)
    for entry in album["files"]:
        make(entry)


if __name__ == "__main__":
    main()

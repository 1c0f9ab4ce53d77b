#!/usr/bin/env python3
"""Prints what mutagen reads from an audio file as one JSON object, for the write tests:
{"title": [...], "artist": [...], "album": [...], "genre": [...], "comment": [...],
 "keep": [...], "pictures": [{"type": n, "mime": "...", "size": n, "head": "hex"}]}, and the
description fields: "description" (Vorbis), "desc" and "ldes" (MP4), and for ID3v2
"comment_frames": {description: [texts]} of every comment frame and "id3_frames": every frame
but the pictures (frame_text), sorted.
A field the file does not hold is left out; "pictures" is always there.

Usage: read_tags.py [--as-v24] FILE. ID3v2 frames are read as stored; with --as-v24, as mutagen
updates them to ID3v2.4, which is what an ID3v2.4 save of the tag should hold."""
import base64
import json
import re
import sys

import mutagen
from mutagen import apev2, flac, id3, mp4

ID3_FIELDS = {"TIT2": "title", "TPE1": "artist", "TALB": "album", "TCON": "genre"}
VORBIS_FIELDS = ["title", "artist", "album", "genre", "comment", "keep", "description"]
MP4_FIELDS = {"\xa9nam": "title", "\xa9ART": "artist", "\xa9alb": "album", "\xa9gen": "genre",
              "\xa9cmt": "comment", "----:com.apple.iTunes:KEEP": "keep", "desc": "desc",
              "ldes": "ldes"}
APE_FIELDS = {"Title": "title", "Artist": "artist", "Album": "album", "Genre": "genre",
              "Comment": "comment", "Keep": "keep"}


def picture(kind, mime, data):
    return {"type": int(kind), "mime": mime, "size": len(data), "head": data[:4].hex()}


def frame_text(frame):
    """A frame's repr without its text encoding, which a save may change. A date and time that
    TagLib merges into TDRC ends at the minute where mutagen's update adds seconds: ":00" seconds
    are left out."""
    text = re.sub(r"encoding=<Encoding\.\w+: \d>, ", "", repr(frame))
    return re.sub(r"( [0-9]{2}:[0-9]{2}):00'", r"\1'", text) if frame.FrameID == "TDRC" else text


def read(path, as_v24=False):
    result = {"pictures": []}
    if path.endswith(".ape"):
        tags = apev2.APEv2(path)
        for key, name in APE_FIELDS.items():
            if key in tags:
                result[name] = list(tags[key])
        for key in tags.keys():
            if key.lower().startswith("cover art"):
                value = tags[key].value
                data = value[value.index(b"\0") + 1:]
                result["pictures"].append({"key": key, **picture(0, "", data)})
        return result
    f = mutagen.File(path)
    if isinstance(f.tags, id3.ID3):
        # The ID3v2 tag alone, its frames as stored unless asked for ID3v2.4.
        f.load(path, translate=as_v24, load_v1=False)
    tags = f.tags
    if tags is None:
        return result
    if isinstance(tags, id3.ID3):
        for frame_id, name in ID3_FIELDS.items():
            if frame_id in tags:
                result[name] = [str(t) for t in tags[frame_id].text]
        comments = tags.getall("COMM")
        if comments:
            result["comment"] = [str(t) for c in comments for t in c.text]
            result["comment_lang"] = [c.lang for c in comments]
            result["comment_frames"] = {}
            for c in comments:
                result["comment_frames"].setdefault(c.desc, []).extend(str(t) for t in c.text)
        keep = tags.getall("TXXX:KEEP")
        if keep:
            result["keep"] = [str(t) for t in keep[0].text]
        for apic in tags.getall("APIC"):
            result["pictures"].append(picture(apic.type, apic.mime, apic.data))
        result["id3_frames"] = sorted(frame_text(frame) for frame in tags.values()
                                      if frame.FrameID != "APIC")
    elif isinstance(tags, mp4.MP4Tags):
        for key, name in MP4_FIELDS.items():
            if key in tags:
                result[name] = [v.decode() if isinstance(v, bytes) else str(v) for v in tags[key]]
        for cover in tags.get("covr", []):
            mime = {mp4.MP4Cover.FORMAT_JPEG: "image/jpeg", mp4.MP4Cover.FORMAT_PNG: "image/png"}
            result["pictures"].append(picture(0, mime.get(cover.imageformat, str(cover.imageformat)),
                                              bytes(cover)))
    else:
        for name in VORBIS_FIELDS:
            if name in tags:
                result[name] = list(tags[name])
        for p in getattr(f, "pictures", []):
            result["pictures"].append(picture(p.type, p.mime, p.data))
        for value in tags.get("metadata_block_picture", []):
            p = flac.Picture(base64.b64decode(value))
            result["pictures"].append(picture(p.type, p.mime, p.data))
    return result


if __name__ == "__main__":
    as_v24 = sys.argv[1] == "--as-v24"
    print(json.dumps(read(sys.argv[-1], as_v24), sort_keys=True))

"""What the reference tools read from an audio file, for the reference check: mutagen's view of
its tags (`tags_of`), and ffprobe's and ffmpeg's view of its audio (`audio_of`). Both give plain
JSON, so the fixture step can keep them for the original files.

mutagen reads the file as the container its extension names, as the plugin does: an .ogg file
that holds FLAC is no Ogg Vorbis file to either. The tag view:

  {"container": true, or the text of mutagen's error when it cannot parse that container,
   "fields": {"title": ..., "artist": ..., "album": ..., "genre": ...}: the first text item of
             each in the primary tag, in the tag's own order ("error" instead, when mutagen
             cannot read that tag),
   "tags": {kind: [item, ...]}, "pictures": {kind: [picture, ...]}}

Kinds: "id3v2" (at the start of the file, or in the chunk of WAV and AIFF), "id3v1", "ape",
"vorbis", "mp4", "asf", and "flac-blocks" (the FLAC metadata blocks other than padding, the
comment and pictures). An item is "KEY<tab>VALUE" text, sorted in its kind, so that two views
compare as lists; ID3v2 frames are given as mutagen updates them to ID3v2.4, which is what the
plugin's ID3v2.4 save of the tag should hold. A picture is {"type", "mime", "sha256"}. A kind the
file lacks is left out; "error:KIND" holds the text of a tag that mutagen found but cannot parse.
"""
import base64
import hashlib
import json
import os
import subprocess
import sys

from mutagen import (aac, aiff, apev2, asf, flac, id3, monkeysaudio, mp3, mp4, musepack, oggopus,
                     oggspeex, oggvorbis, wave, wavpack)
from mutagen.id3 import _id3v1

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "write"))
from read_tags import frame_text  # noqa: E402  (the write tests' text of a frame)

# The container each extension names (the plugin's table) as mutagen opens it, and the kind of
# its primary tag. The ID3v2 tag of MPEG and ADTS streams is read on its own: mutagen's MP3 class
# would fall back on ID3v1, and its AAC class reads no tags.
CONTAINERS = {}
for extensions, opener, primary in (
        (("mp3", "mp2", "mp1"), mp3.MP3, "id3v2"),
        (("aac",), aac.AAC, "id3v2"),
        (("wav", "wave"), wave.WAVE, "id3v2"),
        (("aiff", "aif", "aifc", "afc"), aiff.AIFF, "id3v2"),
        (("mp4", "m4a", "m4b", "m4p", "m4r", "m4v", "3gp"), mp4.MP4, "mp4"),
        (("flac",), flac.FLAC, "vorbis"),
        (("ogg",), oggvorbis.OggVorbis, "vorbis"),
        (("opus",), oggopus.OggOpus, "vorbis"),
        (("spx",), oggspeex.OggSpeex, "vorbis"),
        (("ape",), monkeysaudio.MonkeysAudio, "ape"),
        (("mpc", "mp+", "mpp"), musepack.Musepack, "ape"),
        (("wv",), wavpack.WavPack, "ape"),
        (("wma",), asf.ASF, None)):
    for extension in extensions:
        CONTAINERS[extension] = (opener, primary)
CHUNKED = ("wav", "wave", "aiff", "aif", "aifc", "afc")  # ID3v2 in a chunk, not at the start

# The plugin's fields in each tag kind: the ID3v2 frames, Vorbis fields, MP4 atoms and APE keys
# (Vorbis and APE keys in upper case), and the description fields it updates where a tag holds
# them. The ID3v2 comment is a COMM frame without a description of its own.
FIELDS = {
    "id3v2": {"title": "TIT2", "artist": "TPE1", "album": "TALB", "genre": "TCON",
              "comment": "COMM::"},
    "vorbis": {"title": "TITLE", "artist": "ARTIST", "album": "ALBUM", "genre": "GENRE",
               "comment": "COMMENT", "description": "DESCRIPTION"},
    "mp4": {"title": "\xa9nam", "artist": "\xa9ART", "album": "\xa9alb", "genre": "\xa9gen",
            "comment": "\xa9cmt", "description": "desc", "long description": "ldes"},
    "ape": {"title": "TITLE", "artist": "ARTIST", "album": "ALBUM", "genre": "GENRE",
            "comment": "COMMENT"},
}
READ_FIELDS = ("title", "artist", "album", "genre")

# APE keeps a picture under a key that names its type ("Cover Art (Front)"), one for each type
# from 0 to 20; the plugin counts a key outside these as type 0.
APE_PICTURE_TYPES = {name.lower(): number for number, name in enumerate([
    "Other", "Png Icon", "Icon", "Front", "Back", "Leaflet", "Media", "Lead Artist", "Artist",
    "Conductor", "Band", "Composer", "Lyricist", "Recording Location", "During Recording",
    "During Performance", "Movie Screen Capture", "Colored Fish", "Illustration", "Band Logo",
    "Publisher Logo"])}


def extension_of(path):
    name = os.path.basename(path)
    return name.rsplit(".", 1)[1].lower() if "." in name.lstrip(".") else ""


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def picture(kind, mime, data):
    return {"type": int(kind), "mime": mime, "sha256": sha256(data)}


def item_name(item):
    return item.split("\t", 1)[0]


def is_field(kind, name):
    """Whether the item `name` of a tag `kind` holds one of the plugin's fields."""
    fields = FIELDS.get(kind, {}).values()
    if kind == "id3v2":
        return name in fields or name.startswith("COMM::")
    return name in fields


# One reader per tag kind: (items, pictures) of a tag mutagen parsed.

def id3v2_view(tags):
    items, pictures = [], []
    for key, frame in tags.items():
        if frame.FrameID == "APIC":
            pictures.append(picture(frame.type, frame.mime, frame.data))
            continue
        # Many writers end a text with a NUL, which mutagen reads as one more, empty value.
        text = getattr(frame, "text", None)
        if isinstance(text, list) and len(text) > 1 and not text[-1]:
            frame.text = text[:-1]
        items.append(key + "\t" + frame_text(frame))
    # Frames mutagen keeps as bytes (unknown IDs), by ID and content: their headers differ from
    # version to version.
    id_size, header = (3, 6) if tags.version < (2, 3, 0) else (4, 10)
    for frame in tags.unknown_frames:
        items.append("unknown\t%s %s" % (frame[:id_size].decode("latin-1"),
                                         sha256(frame[header:])))
    return items, pictures


def vorbis_view(comment, picture_blocks=()):
    items, pictures = [], []
    for key, value in comment:
        key = key.upper()
        if key == "METADATA_BLOCK_PICTURE":
            try:
                p = flac.Picture(base64.b64decode(value))
            except Exception:  # an unreadable picture field is kept as the text it is
                p = None
            if p is not None:
                pictures.append(picture(p.type, p.mime, p.data))
                continue
        elif key == "COVERART":  # the older form: an image of no stated type
            pictures.append(picture(0, "image/", base64.b64decode(value)))
            continue
        items.append(key + "\t" + value)
    pictures += [picture(p.type, p.mime, p.data) for p in picture_blocks]
    return items, pictures


def mp4_value(value):
    if isinstance(value, mp4.MP4FreeForm):
        if value.dataformat == mp4.AtomDataType.UTF8:
            return "freeform " + repr(bytes(value).decode("utf-8", "replace"))
        return "freeform %d %s" % (value.dataformat, sha256(bytes(value)))
    if isinstance(value, bytes):
        return "bytes " + sha256(value)
    return repr(value)


def mp4_view(tags):
    items, pictures = [], []
    for key, values in tags.items():
        values = values if isinstance(values, list) else [values]  # a flag is one bool
        if key == "covr":
            png = mp4.MP4Cover.FORMAT_PNG
            pictures += [picture(0, "image/png" if c.imageformat == png else "image/jpeg", c)
                         for c in values]
        else:
            items += [key + "\t" + mp4_value(v) for v in values]
    return items, pictures


def ape_view(tags):
    items, pictures = [], []
    for key, value in tags.items():
        name = key.lower()
        if name.startswith("cover art (") and value.kind == apev2.BINARY:
            data = value.value
            kind = APE_PICTURE_TYPES.get(name[len("cover art ("):].rstrip(")"), 0)
            pictures.append(picture(kind, "", data[data.find(b"\0") + 1:]))
        elif value.kind == apev2.TEXT:
            items.append(key.upper() + "\t" + repr(list(value)))
        else:
            items.append(key.upper() + "\t%d %s" % (value.kind, sha256(value.value)))
    return items, pictures


def asf_view(tags):
    return [key + "\t" + repr(value) for key, values in tags.items() for value in values], []


def flac_blocks_view(f):
    skipped = (flac.Padding.code, flac.VCFLACDict.code, flac.Picture.code)
    return [f"{block.code}\t" + sha256(block.write()) for block in f.metadata_blocks
            if block.code not in skipped], []


def id3v1_view(path):
    with open(path, "rb") as fileobj:
        frames, _ = _id3v1.find_id3v1(fileobj)
    if frames is None:
        return None
    return [key + "\t" + frame_text(frame) for key, frame in frames.items()], []


def first_texts(kind, tags):
    """The first text item of each read field in the primary tag."""
    fields = {}
    for name in READ_FIELDS:
        key = FIELDS[kind][name]
        if kind == "id3v2":
            if key in tags and tags[key].text:
                first = str(tags[key].text[0])
                if key == "TCON" and first:  # a reference to the ID3v1 genre list, by name
                    first = (id3.TCON(text=[first]).genres or [first])[0]
                fields[name] = first
        elif kind == "ape":
            value = tags.get(key)
            if value is not None and value.kind == apev2.TEXT:
                fields[name] = list(value)[0]
        elif tags.get(key):
            fields[name] = str(tags[key][0])
    return fields


def error_text(e):
    cause = e.__context__ if not str(e) and e.__context__ else None
    return f"{type(e).__name__}: {e or repr(cause)}"


def tags_of(path):
    extension = extension_of(path)
    opener, primary = CONTAINERS[extension]
    view = {"container": True, "fields": {}, "tags": {}, "pictures": {}}

    def add(kind, read, fields=None):
        """Adds the items and pictures of one tag, which read() gives (None when there is no
        such tag); for the primary tag, fields() gives the fields."""
        try:
            found = read()
            if found is not None and kind == primary and fields is not None:
                view["fields"] = fields()
        except (id3.ID3NoHeaderError, apev2.APENoHeaderError):
            return
        except Exception as e:  # mutagen's errors, and its faults on odd data
            view["tags"]["error:" + kind] = [error_text(e)]
            if kind == primary:
                view["fields"] = {"error": error_text(e)}
            return
        if found is not None:
            view["tags"][kind], view["pictures"][kind] = sorted(found[0]), found[1]

    container = None
    try:
        container = opener(path)
    except Exception as e:
        view["container"] = error_text(e)
        if primary is not None and (primary != "id3v2" or extension in CHUNKED):
            view["fields"] = {"error": view["container"]}  # the primary tag is inside it
    tags = container.tags if container is not None else None
    # The fields of an ID3v2 tag as stored (mutagen's update to ID3v2.4 rewrites some).
    if extension in CHUNKED and tags is not None:
        add("id3v2", lambda: id3v2_view(tags),
            lambda: first_texts("id3v2", opener(path, translate=False).tags))
    elif primary != "id3v2" and tags is not None:
        readers = {mp4.MP4Tags: mp4_view, apev2.APEv2: ape_view, asf.ASFTags: asf_view}
        reader = next((r for t, r in readers.items() if isinstance(tags, t)), None)
        if reader is None:
            reader = lambda tags: vorbis_view(tags, getattr(container, "pictures", ()))  # noqa
        add(primary or "asf", lambda: reader(tags), lambda: first_texts(primary, tags))
    if isinstance(container, flac.FLAC):
        add("flac-blocks", lambda: flac_blocks_view(container))
    # ID3v2 at the start: the primary tag of MPEG and ADTS streams, and one that leads a FLAC,
    # Monkey's Audio or other file.
    if extension not in CHUNKED and primary != "mp4":
        add("id3v2", lambda: id3v2_view(id3.ID3(path, load_v1=False)),
            lambda: first_texts("id3v2", id3.ID3(path, load_v1=False, translate=False)))
    if primary != "ape":
        add("ape", lambda: ape_view(apev2.APEv2(path)))
    add("id3v1", lambda: id3v1_view(path))
    return view


def run(command):
    try:
        done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
    except subprocess.TimeoutExpired:
        return None
    return done.stdout.decode("utf-8", "replace") if done.returncode == 0 else None


def audio_of(path):
    """{"ffprobe": the container's duration as ffprobe gives it, "decoded": the length of the
    first audio stream as ffmpeg decodes it (seconds), "audio": a hash of every audio stream's
    decoded samples}; each None when the tool cannot give it."""
    probe = run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "json", path])
    duration = json.loads(probe).get("format", {}).get("duration") if probe else None
    # Decoded as 64-bit float, which holds every decoder's samples exactly; one line a frame.
    frames = run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a", "-c:a",
                  "pcm_f64le", "-f", "framemd5", "-"])
    decoded, digest = None, None
    if frames:
        time_base, samples, hashed = None, 0, hashlib.sha256()
        for line in frames.splitlines():
            if line.startswith("#tb 0:"):
                num, den = line.split(":", 1)[1].strip().split("/")
                time_base = int(num) / int(den)
            elif line and not line.startswith("#"):
                stream, _, _, length, size, md5 = [part.strip() for part in line.split(",")]
                samples += int(length) if stream == "0" else 0
                hashed.update(f"{stream},{size},{md5}\n".encode())
        if time_base is not None:
            decoded, digest = samples * time_base, hashed.hexdigest()
    return {"ffprobe": float(duration) if duration not in (None, "N/A") else None,
            "decoded": decoded, "audio": digest}


if __name__ == "__main__":
    print(json.dumps({"tags": tags_of(sys.argv[1]), "audio": audio_of(sys.argv[1])}, indent=1,
                     ensure_ascii=False))

#!/usr/bin/env python3
"""The reference check: every audio file of one peer project's test data (make_references.py)
through the plugin, as a host calls it (the command-line host; under Wine for the Windows
build), judged by the reference tools: mutagen for the tags, ffprobe and ffmpeg for the audio.

Usage: reference_check.py PROJECT REFERENCES COVER [--windows] -- HOST_COMMAND...

Each file is read with extract_metadata and, in a copy of its own, written with write_metadata
(the five fields and COVER, a JPEG): one host runs them all in a batch, and is started again
after a call that kills it or runs past TIMEOUT. No ffprobe is within the plugin's reach, so the
record is the tag pass's alone. Checks, each judged on its own:

  answer    both calls answer: the host neither dies nor hangs;
  record    the record holds the keys and types of extract_metadata's result, the format of
            the extension, and nothing from tags for a file outside the tag pass (wma); the
            file is left as it was, with at most a cover file beside it;
  tags      title, artist, album and genre are the first items of the primary tag as mutagen
            reads it, the text as it stands;
  duration  within max(0.05 s, 0.5%) of ffprobe's duration or of the decoded audio's length,
            whichever is nearer (not for wma, whose duration only the probe gives);
  write     a save where the extension's tag type can be written: mutagen reads the new values
            and the cover, every other item and picture of every tag as it was, the decoded
            audio the same, nothing beside the file; a refusal (the file byte for byte as it
            was) where the tag type cannot be written, and only there.

A check that fails must be in the table of departures below (with its reason), and a check in
the table must fail: the table says exactly where the plugin departs from the references.
"""
import collections
import json
import os
import pathlib
import selectors
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import tag_view  # noqa: E402

# A call that takes longer hangs: the files are at most a few hundred KB.
TIMEOUT = 120

NEW_FIELDS = {"title": "Die Brücke — 桥 Folge 2", "artist": "Ødegård & 李白",
              "album": "Sämtliche Erzählungen", "genre": "Hörbuch"}
NEW_DESCRIPTION = "Eine Beschreibung,\nzwei Zeilen lang — 第二行"

# A row: the file (its path in the project's test folder), the check that fails, a text its
# failure shows, and why.
Departure = collections.namedtuple("Departure", "project path check shows reason")

CUT = "a cut copy: "
REFUSED_SAVE = "refused: Failed to save tags: "
REFUSED_READ = "refused: Failed to read file (even without tags): "
NO_AUDIO = "where neither ffprobe nor ffmpeg finds audio"
MUTAGEN_LOST = "mutagen cannot read the primary tag"

# Where the plugin departs from the references, and why: damaged files (refused, their bytes
# kept), and what a reference cannot read.
DEPARTURES = [
    Departure("taglib", "64bit.mp4", "write", REFUSED_SAVE + "the save would change the original",
              "damaged (TagLib's test of 64-bit box sizes, 85 bytes, no audio): its ilst runs 8 "
              "bytes past the end of the moov box that holds it, which the save would change"),
    Departure("mutagen", "64bit.mp4", "write", REFUSED_SAVE + "the save would change the original",
              "TagLib's file of 64-bit box sizes (the same bytes)"),
    Departure("taglib", "compressed_id3_frame.mp3", "tags", MUTAGEN_LOST,
              CUT + "its ID3v2 header claims 5,694 bytes, the file holds 5,000: mutagen refuses "
              "the tag, TagLib reads the frames present"),
    Departure("taglib", "excessive_alloc.mp3", "tags", MUTAGEN_LOST,
              CUT + "its ID3v2 header claims 1,514 bytes, the file holds 925"),
    Departure("taglib", "w000.mp3", "tags", MUTAGEN_LOST,
              CUT + "its ID3v2 header claims 815 bytes, the file holds 512"),
    *[Departure("taglib", name, "write", "mutagen cannot read the original's id3v2",
                "the same cut copy: the save reads the frames the file holds, the tag's claim cut "
                "to the file, and lays the tag out anew, which mutagen reads; what it kept of the "
                "original cannot be judged, as mutagen refuses that")
      for name in ("compressed_id3_frame.mp3", "excessive_alloc.mp3", "w000.mp3")],
    Departure("taglib", "mpeg2.mp3", "duration", "5.14612 s",
              CUT + "its Xing header claims 206,232 frames (5,387 s); after that header's frame "
              "the file holds 196 MPEG-2 frames and the start of one more, 197 x 576 samples: "
              "5.146 s. ffmpeg decodes the same frames and drops the 1,105 samples (0.050 s) of "
              "encoder and decoder delay that its LAME header names (5.096 s), which TagLib "
              "does not drop from a whole file either"),
    Departure("taglib", "extended-header.mp3", "tags", MUTAGEN_LOST,
              "an ID3v2.4 tag with an extended header and no audio after it: mutagen reads the "
              "extended header and then the tag's whole size after it, 12 bytes past the end"),
    Departure("taglib", "extended-header.mp3", "write", "mutagen cannot read the original's id3v2",
              "the same tag: what the save kept cannot be judged"),
    Departure("taglib", "garbage.mp3", "tags", "title 'Title A', mutagen: None",
              "2 KiB of garbage ahead of the ID3v2 tag: TagLib finds the tag behind it, mutagen "
              "looks at the start of the file only"),
    Departure("taglib", "garbage.mp3", "write", REFUSED_SAVE + "the save would change the original",
              "the same garbage: the save would change its first bytes, outside the tag"),
    Departure("taglib", "excessive_alloc.aif", "write", REFUSED_SAVE + "the new version does not",
              "damaged (a fuzzer's file): its chunks do not read back once the tag is written; "
              "neither mutagen nor ffmpeg reads it"),
    Departure("taglib", "segfault.aif", "write", "mutagen cannot read the saved file",
              "damaged (a fuzzer's file of 31 bytes): mutagen parses its chunks neither before "
              "nor after the save"),
    Departure("taglib", "invalid-chunk.wav", "write", "mutagen cannot read the saved file",
              "damaged (a fuzzer's file of 40 bytes): it has no fmt chunk, so neither mutagen nor "
              "ffmpeg reads it, before the save or after; the save puts the tag in an ID3 chunk "
              "after its last chunk, ahead of the 18 bytes of no chunk that follow it"),
    Departure("taglib", "segfault.wav", "write", REFUSED_SAVE + "the WAV's data chunk gives no",
              "damaged (a fuzzer's file of 30 bytes): its fmt chunk holds 2 bytes, no format, so "
              "neither mutagen nor ffmpeg reads it; its empty data chunk ends the file, which a "
              "save keeps so only in a WAV with a format: after a tag chunk, players would read "
              "the tag as audio"),
    Departure("taglib", "infloop.m4a", "duration", NO_AUDIO,
              "damaged (a fuzzer's file): its last box claims 48 bytes more than the file holds; "
              "the movie header gives 270 s, ffmpeg finds no audio"),
    Departure("taglib", "infloop.m4a", "write", REFUSED_READ + "damaged MP4 data",
              "the same box"),
    Departure("taglib", "lowercase-fields.ogg", "duration", NO_AUDIO,
              "the checksum of its comment page is wrong (the page was edited by hand), so ffmpeg "
              "reads nothing"),
    Departure("taglib", "lowercase-fields.ogg", "write", "ffmpeg decodes the saved file",
              "the same page, which the save writes with a right checksum"),
    Departure("taglib", "mac-399-id3v2.ape", "write", "mutagen cannot read the saved file",
              "an ID3v2 tag ahead of the Monkey's Audio header, which mutagen wants at the "
              "start of the file (TagLib steps over the tag)"),
    Departure("taglib", "non-full-meta.m4a", "tags", "artist 'Test Artist!!!!', mutagen: None",
              "its meta box lacks the version and flags of a full box, as some writers lay it "
              "out: TagLib reads its items, mutagen none"),
    Departure("taglib", "non-full-meta.m4a", "write", "mutagen finds no mp4 tag",
              "the same meta box, which the save keeps"),
    *[Departure(project, f"sv{version}_header.mpc", "duration", NO_AUDIO,
                f"the header of a Musepack SV{version} file alone, 26.37 s by its frame count; "
                "ffmpeg reads SV7 and SV8 only")
      for project in ("taglib", "mutagen") for version in (4, 5)],
    Departure("mutagen", "106-invalid-streaminfo.flac", "duration", NO_AUDIO,
              "damaged: its STREAMINFO block is 18 bytes long, not 34; TagLib takes the sample "
              "count from it, ffmpeg and mutagen refuse the block"),
    Departure("mutagen", "106-invalid-streaminfo.flac", "write", "mutagen cannot read the saved",
              "the same STREAMINFO, which the save keeps"),
    Departure("mutagen", "106-short-picture-block-size.flac", "write", REFUSED_READ,
              "damaged: a picture block gives its length as 0 and its data follows where "
              "blocks should; mutagen reads on by a workaround, ffmpeg finds no audio"),
    Departure("mutagen", "52-too-short-block-size.flac", "tags", "title None, mutagen:",
              "damaged: its comment block's length is short of the comment it holds; mutagen "
              "reads the comment past the block's end, TagLib within it"),
    Departure("mutagen", "52-too-short-block-size.flac", "write",
              REFUSED_SAVE + "the Vorbis comment's fields go on past the end of its 48 bytes",
              "the same block: TagLib reads none of the fields past its end, which a save would "
              "drop"),
    Departure("mutagen", "ooming-header.flac", "write", REFUSED_READ,
              CUT + "STREAMINFO and a comment block not marked as the last, then the end of "
              "the file (86 bytes); neither mutagen nor ffmpeg reads it"),
    *[Departure(project, "adif.aac", "write",
                REFUSED_SAVE + "the new version does not read back: the tag library finds no "
                "valid AAC (ADTS) data in it",
                "an ADIF stream, not the ADTS the extension names: once a tag is ahead of it "
                "the reader finds no stream")
      for project in ("mutagen", "quodlibet")],
    Departure("mutagen", "audacious-trailing-id32-apev2.mp3", "duration", "1.08 s",
              "TagLib counts every frame its Xing header names (1.08 s); ffmpeg's decoder drops "
              "the encoder delay and padding of its LAME header (1.011 s), ffprobe estimates from "
              "the file's size, the tags Audacious appends included (1.246 s)"),
    Departure("mutagen", "bad-POPM-frame.mp3", "duration", "0.026122448 s",
              CUT + "its Xing header claims 7,230 frames (188.9 s); after that header's frame the "
              "file holds 21 bytes of one more, timed as that frame (0.026 s), as ffmpeg decodes "
              "a cut last frame (TagLib's mpeg2.mp3); here ffmpeg gives up before the frame, "
              "which it cannot read whole, and finds no audio"),
    Departure("mutagen", "bad-TYER-frame.mp3", "write", "id3v2 gained TDRC\tTDRC(text=[''])",
              "its TYER frame holds a byte-order mark in a Latin-1 text: mutagen's update to "
              "ID3v2.4 drops it, TagLib's gives an empty TDRC"),
    Departure("beets", "image-jpeg.mp3", "write", "id3v2 lost USLT::XXX",
              "an empty USLT frame: TagLib writes it back without a text, as the format allows, "
              "which mutagen cannot parse and drops"),
    Departure("libimage-exiftool-perl", "APE.ape", "duration", NO_AUDIO,
              CUT + "a Monkey's Audio header that claims 2 frames, with no seek table or audio"),
    Departure("libimage-exiftool-perl", "FLAC.ogg", "write", REFUSED_READ + "the content is not",
              "Ogg FLAC in a .ogg file: not the Ogg Vorbis the extension names, so the read "
              "fails (mutagen's Ogg Vorbis reader refuses it too)"),
]

RECORD_KEYS = {"format", "duration", "title", "artist", "album", "genre", "comment",
               "description", "cover_url", "album_artist", "narrator"}

# How write_metadata refuses the extensions whose tag type (ID3v2 for all but ape, MP4 and the
# Vorbis family) the container cannot hold, and those no container reads.
REFUSALS = {**{extension: "Failed to get tag"
               for extension in ("spx", "mpc", "mp+", "mpp", "wv", "m4p", "m4r", "m4v", "3gp")},
            "wma": "Failed to read file (even without tags): "}


def written_kind(extension):
    if extension == "ape":
        return "ape"
    if extension in ("m4a", "mp4", "m4b"):
        return "mp4"
    return "vorbis" if extension in ("flac", "ogg", "opus") else "id3v2"


class Host:
    """The host running batches of calls, each answer checked against TIMEOUT."""

    def __init__(self, command, windows, work):
        self.command, self.windows, self.work = command, windows, work

    def path(self, path):
        return "Z:" + str(path).replace("/", "\\") if self.windows else str(path)

    def local(self, text):
        return text[2:].replace("\\", "/") if self.windows else text

    def run(self, requests):
        """One answer a request: the result, or {"answer": what went wrong}. A host that dies
        three times in a row before its first answer is not started again."""
        answers, deaths = [], 0
        while len(answers) < len(requests):
            batch = self._batch(requests[len(answers):])
            deaths = deaths + 1 if len(batch) == 1 and "answer" in batch[0] else 0
            if deaths == 3:  # the rest would go the same way
                batch *= len(requests) - len(answers)
            answers += batch
        return answers

    def _batch(self, requests):
        batch = self.work / "batch.jsonl"
        batch.write_text("".join(json.dumps(r) + "\n" for r in requests))
        log = open(self.work / "host.log", "wb")
        process = subprocess.Popen([*self.command, "--batch", self.path(batch)], cwd=self.work,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log)
        answers, pending = [], b""
        with selectors.DefaultSelector() as selector:
            selector.register(process.stdout, selectors.EVENT_READ)
            deadline = time.monotonic() + TIMEOUT
            while len(answers) < len(requests):
                if not selector.select(max(0, deadline - time.monotonic())):
                    process.kill()
                    answers.append({"answer": f"no answer within {TIMEOUT} s: the call hangs"})
                    break
                chunk = os.read(process.stdout.fileno(), 1 << 16)
                if not chunk:
                    code = process.wait()
                    log.flush()
                    last_words = (self.work / "host.log").read_bytes().decode("utf-8", "replace")
                    answers.append({"answer": f"the host died in this call (exit status {code}):"
                                              "\n" + "\n".join(last_words.splitlines()[-15:])})
                    break
                pending += chunk
                while b"\n" in pending and len(answers) < len(requests):
                    line, pending = pending.split(b"\n", 1)
                    text = line.decode("utf-8", "replace").strip()
                    answers.append(answer(text))
                    deadline = time.monotonic() + TIMEOUT
        process.stdout.close()
        process.wait()
        log.close()
        return answers


def answer(text):
    if not text:
        return {"answer": "no result written"}
    try:
        return json.loads(text)
    except ValueError:
        return {"answer": "not JSON: " + text}


class Case:
    """One file: its reference, a copy to read and a copy to write."""

    def __init__(self, entry, files, folder):
        self.entry = entry
        self.path = entry["path"]
        self.name = pathlib.PurePosixPath(self.path).name
        self.extension = tag_view.extension_of(self.name)
        self.original = (files / self.path).read_bytes()
        self.read_copy = folder / "read" / self.name
        self.write_copy = folder / "write" / self.name
        for copy in (self.read_copy, self.write_copy):
            copy.parent.mkdir(parents=True)
            copy.write_bytes(self.original)
        self.failures = {}

    def fail(self, check, message):
        self.failures.setdefault(check, []).append(message)


def check_record(case, record, host):
    if "answer" in record:
        return case.fail("answer", "extract_metadata: " + record["answer"])
    if not isinstance(record, dict) or "error" in record:
        return case.fail("record", f"not a record: {json.dumps(record)}")
    if set(record) - RECORD_KEYS:
        case.fail("record", f"unknown keys {sorted(set(record) - RECORD_KEYS)}")
    for key, value in record.items():
        if not isinstance(value, (float, int) if key == "duration" else str):
            case.fail("record", f"{key} is {json.dumps(value)}")
    if record.get("format") != case.extension:
        case.fail("record", f"format {record.get('format')!r}")
    if "duration" not in record or record["duration"] < 0:
        case.fail("record", f"duration {record.get('duration')}")
    if "comment" in record and "description" not in record:
        case.fail("record", "a comment without a description")
    if tag_view.CONTAINERS[case.extension][1] is None and record != {
            "format": case.extension, "duration": 0}:
        case.fail("record", f"fields from a file outside the tag pass: {json.dumps(record)}")
    left = set(os.listdir(case.read_copy.parent)) - {case.name}
    if "cover_url" in record:
        cover = pathlib.Path(host.local(record["cover_url"]))
        if cover.parent != case.read_copy.parent or not cover.is_file():
            case.fail("record", f"cover_url {record['cover_url']} names no file beside the audio")
        left.discard(cover.name)
    if left:
        case.fail("record", f"left beside the file: {sorted(left)}")
    if case.read_copy.read_bytes() != case.original:
        case.fail("record", "extract_metadata changed the file")


def check_tags(case, record):
    fields = case.entry["tags"]["fields"]
    if "error" in fields:
        read = {name: record[name] for name in tag_view.READ_FIELDS if name in record}
        if read:  # (when neither reads a field, they agree)
            case.fail("tags", f"mutagen cannot read the primary tag ({fields['error']}); the "
                              f"record holds {json.dumps(read, ensure_ascii=False)}")
        return
    for name in tag_view.READ_FIELDS:
        if record.get(name) != fields.get(name):
            case.fail("tags", f"{name} {record.get(name)!r}, mutagen: {fields.get(name)!r}")


def check_duration(case, record):
    audio = case.entry["audio"]
    references = [r for r in (audio["ffprobe"], audio["decoded"]) if r is not None]
    duration = record.get("duration", 0)
    if not references:
        if duration != 0:  # (a file neither reads audio from has none)
            case.fail("duration", f"{duration} s, where neither ffprobe nor ffmpeg finds audio")
        return
    nearest = min(references, key=lambda r: abs(r - duration))
    if abs(duration - nearest) > max(0.05, 0.005 * nearest):
        decoded = audio["decoded"] if audio["decoded"] is None else round(audio["decoded"], 6)
        case.fail("duration", f"{duration:.6g} s, ffprobe: {audio['ffprobe']}, decoded: {decoded}")


def multiset_difference(a, b):
    return sorted((collections.Counter(a) - collections.Counter(b)).elements())


def picture_key(p):
    return (p["type"], p["mime"], p["sha256"])


def written_items(kind, before):
    """The items of the plugin's fields that the written tag should hold: the four fields, the
    comment, and the description fields the tag held, each once with its new value."""
    names, description = tag_view.FIELDS[kind], NEW_DESCRIPTION
    values = dict(NEW_FIELDS, comment=description)
    held = {tag_view.item_name(i) for i in before}
    values.update({name: description for name in ("description", "long description")
                   if names.get(name) in held})
    if kind == "id3v2":
        items = [f"{names[n]}\t{names[n]}(text=[{v!r}])" for n, v in NEW_FIELDS.items()]
        return items + [f"COMM::XXX\tCOMM(lang='XXX', desc='', text=[{description!r}])"]
    shown = {"vorbis": str, "mp4": repr, "ape": lambda v: repr([v])}[kind]
    return [f"{names[n]}\t{shown(v)}" for n, v in values.items()]


def check_saved(case, cover):
    before, after = case.entry["tags"], tag_view.tags_of(str(case.write_copy))
    kind = written_kind(case.extension)
    # (the ID3v2 tag that leads an MPEG or ADTS stream is read without the stream)
    if after["container"] is not True and (kind != "id3v2" or case.extension in tag_view.CHUNKED):
        return case.fail("write", "mutagen cannot read the saved file: " + after["container"])
    if kind not in after["tags"]:
        case.fail("write", f"mutagen finds no {kind} tag in the saved file")
    for tag in sorted(set(before["tags"]) | set(after["tags"])):
        if tag.startswith("error:"):
            if tag in after["tags"]:
                case.fail("write", f"mutagen cannot read the saved {tag[6:]}: "
                                   f"{after['tags'][tag]}")
            continue
        if "error:" + tag in before["tags"]:
            case.fail("write", f"mutagen cannot read the original's {tag}, so what the save kept "
                               f"of it is not known: {before['tags']['error:' + tag]}")
            continue
        old, new = before["tags"].get(tag, []), after["tags"].get(tag, [])
        old_pictures = [picture_key(p) for p in before["pictures"].get(tag, [])]
        new_pictures = [picture_key(p) for p in after["pictures"].get(tag, [])]
        if tag == kind:
            fields = [i for i in new if tag_view.is_field(kind, tag_view.item_name(i))]
            expected = written_items(kind, old)
            if sorted(fields) != sorted(expected):
                case.fail("write", f"the saved fields are {fields}, not {expected}")
            old = [i for i in old if not tag_view.is_field(kind, tag_view.item_name(i))]
            new = [i for i in new if i not in fields]
            # The new front cover replaces every picture of a standard type but 17.
            old_pictures = [p for p in old_pictures if p[0] == 17 or p[0] > 20]
            old_pictures.append(new_cover(kind, cover))
        for item in multiset_difference(old, new):
            case.fail("write", f"{tag} lost {shorten(item)}")
        for item in multiset_difference(new, old):
            case.fail("write", f"{tag} gained {shorten(item)}")
        if sorted(old_pictures) != sorted(new_pictures):
            case.fail("write", f"{tag} pictures {new_pictures}, expected {old_pictures}")
    audio = tag_view.audio_of(str(case.write_copy))["audio"]
    original = case.entry["audio"]["audio"]
    if original is None and audio is not None:
        case.fail("write", "ffmpeg decodes the saved file, but not the original")
    elif audio != original:
        case.fail("write", "the decoded audio changed")


def new_cover(kind, cover):
    """MP4 covers carry no type; APE pictures no MIME type."""
    mime = "" if kind == "ape" else "image/jpeg"
    return picture_key(tag_view.picture(0 if kind == "mp4" else 3, mime, cover))


def shorten(item, limit=160):
    return item if len(item) <= limit else item[:limit] + "…"


def check_write(case, result, cover):
    if "answer" in result:
        return case.fail("answer", "write_metadata: " + result["answer"])
    left = set(os.listdir(case.write_copy.parent)) - {case.name}
    if left:
        case.fail("write", f"left beside the file: {sorted(left)}")
    refusal = REFUSALS.get(case.extension)
    if "error" in result:
        if case.write_copy.read_bytes() != case.original:
            case.fail("write", f"refused ({result['error']}) and changed the file")
        if refusal is None or not result["error"].startswith(refusal):
            case.fail("write", "refused: " + result["error"])
    elif result != {"status": "success"}:
        case.fail("write", f"answered {json.dumps(result)}")
    elif refusal is not None:
        case.fail("write", "saved, where the refusal is: " + refusal)
    else:
        check_saved(case, cover)


def judge(case, record, result, cover, host):
    check_record(case, record, host)
    if "answer" not in record and "error" not in record:
        check_tags(case, record)
        if tag_view.CONTAINERS[case.extension][1] is not None:
            check_duration(case, record)
    check_write(case, result, cover)


def compare_with_table(project, cases):
    """The failures outside the table, and the table's rows of checks that passed."""
    table = [d for d in DEPARTURES if d.project == project]
    rows = {(d.path, d.check): d for d in table}
    assert len(rows) == len(table), "two rows of the table name one check of one file"
    unexpected, matched = [], set()
    for case in cases:
        for check, messages in sorted(case.failures.items()):
            row = rows.get((case.path, check))
            if row is not None and any(row.shows in m for m in messages):
                matched.add((case.path, check))
            else:
                unexpected += [f"{case.path}: {check}: {m}" for m in messages]
    stale = [f"{row.path}: {row.check}: no longer fails with {row.shows!r}; its row goes"
             for key, row in sorted(rows.items()) if key not in matched]
    return unexpected, stale


def main():
    args = sys.argv[1:]
    if "--" not in args or len(args[:args.index("--")]) not in (3, 4):
        sys.exit(__doc__)
    ours, command = args[:args.index("--")], args[args.index("--") + 1:]
    project, references, cover = ours[0], pathlib.Path(ours[1]), pathlib.Path(ours[2]).resolve()
    windows = "--windows" in ours
    entries = json.loads((references / project / "references.json").read_text())["files"]
    cover_bytes = cover.read_bytes()
    with tempfile.TemporaryDirectory(prefix="reference-") as temp:
        work = pathlib.Path(temp)
        host = Host(command, windows, work)
        cases = [Case(entry, references / project / "files", work / f"{n:03}")
                 for n, entry in enumerate(entries)]
        requests = []
        for case in cases:
            requests.append({"method": "extract_metadata",
                             "params": {"file_path": host.path(case.read_copy),
                                        "extract_cover": True}})
            requests.append({"method": "write_metadata",
                             "params": {"file_path": host.path(case.write_copy),
                                        "description": NEW_DESCRIPTION,
                                        "cover_path": host.path(cover), **NEW_FIELDS}})
        started = time.monotonic()
        answers = host.run(requests)
        called = time.monotonic() - started
        for n, case in enumerate(cases):
            judge(case, answers[2 * n], answers[2 * n + 1], cover_bytes, host)
    unexpected, stale = compare_with_table(project, cases)
    departed = sum(1 for case in cases if case.failures)
    print(f"{project}: {len(cases)} files, {departed} departing from the references; the host's "
          f"calls took {called:.1f} s")
    for line in unexpected:
        print("FAILED " + line)
    for line in stale:
        print("STALE  " + line)
    sys.exit(1 if unexpected or stale else 0)


if __name__ == "__main__":
    main()

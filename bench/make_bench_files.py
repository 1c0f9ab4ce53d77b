#!/usr/bin/env python3
"""Makes the large files of the tag-edit benchmark from the write fixtures, by repeating their
audio with ffmpeg's stream copy (no encoding, so it is quick) and tagging them with mutagen.

Usage: make_bench_files.py FIXTURE_DIR OUTPUT_DIR MEGABYTES. Skips files that already exist.
Each book has a title, an artist and a padding of 4 KiB (where the format pads) that a
same-length title edit fits into, but not the large cover picture made beside them."""
import pathlib
import subprocess
import sys

from mutagen import flac, id3, mp3, mp4, oggvorbis


def loop(source, target, megabytes, extra=()):
    count = max(1, megabytes * 1024 * 1024 // source.stat().st_size)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-stream_loop", str(count), "-i", str(source),
                    "-map", "0:a", "-c", "copy", "-map_metadata", "-1", *extra, str(target)],
                   check=True, stdin=subprocess.DEVNULL)


def main():
    fixtures, out, megabytes = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), int(sys.argv[3])
    out.mkdir(parents=True, exist_ok=True)
    books = {
        "book.mp3": (fixtures / "long.mp3", ["-id3v2_version", "0", "-write_xing", "0"]),
        "book.flac": (fixtures / "tagged.flac", []),
        "book.ogg": (fixtures / "long.ogg", []),
        "faststart.m4b": (fixtures / "long.m4b", ["-f", "mp4", "-movflags", "+faststart"]),
        "tail.m4b": (fixtures / "long.m4b", ["-f", "mp4"]),
    }
    cover = out / "cover-large.jpg"
    if not cover.exists():
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc2=size=1000x1000:rate=1,noise=alls=40:allf=t", "-frames:v", "1",
                        "-q:v", "2", str(cover)], check=True, stdin=subprocess.DEVNULL)
    for name, (source, extra) in books.items():
        target = out / name
        if target.exists():
            continue
        partial = out / ("partial-" + name)
        loop(source, partial, megabytes, extra)
        if name.endswith(".mp3"):
            f = mp3.MP3(partial)
            f.add_tags()
            f.tags.add(id3.TIT2(encoding=3, text="Title A"))
            f.tags.add(id3.TPE1(encoding=3, text="Artist"))
            f.save(v2_version=4, padding=lambda info: 4096)
        elif name.endswith(".flac"):
            f = flac.FLAC(partial)
            f.tags.update({"title": "Title A", "artist": "Artist"})
            f.save(padding=lambda info: 4096)
        elif name.endswith(".ogg"):
            f = oggvorbis.OggVorbis(partial)
            f.tags.update({"title": "Title A", "artist": "Artist"})
            f.save()
        else:
            f = mp4.MP4(partial)
            f.tags["\xa9nam"], f.tags["\xa9ART"] = "Title A", "Artist"
            f.save(padding=lambda info: 4096)
        partial.rename(target)


if __name__ == "__main__":
    main()

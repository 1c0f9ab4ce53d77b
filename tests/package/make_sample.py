#!/usr/bin/env python3
"""Makes the audio file the package check reads: one second of tone in FLAC, tagged with a
title that is not ASCII, and prints that title.

Usage: make_sample.py FILE
"""
import pathlib
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "fixtures"))

import fixture_tools as tools  # noqa: E402
from mutagen import flac  # noqa: E402

TITLE = "Packaged \u6709\u58f0\u4e66"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    path = sys.argv[1]
    tools.encode(path, ["-c:a", "flac"], tools.sine(seconds=1))
    tools.tag_vorbis(path, flac.FLAC, {"title": TITLE})
    print(TITLE)


if __name__ == "__main__":
    main()

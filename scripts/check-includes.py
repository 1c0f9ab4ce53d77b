#!/usr/bin/env python3
"""Fails when a file in src/ or host/ includes across the lines of README.md's Architecture
section: a floor includes only itself and the floors below it, src/tags keeps its rooms, only
the folder that owns a library or an operating system's headers includes them.

Usage: check-includes.py SOURCE_DIR [TAGLIB_INCLUDE_DIR]
With TAGLIB_INCLUDE_DIR, TagLib's headers are known by their names there."""

import pathlib
import re
import sys

# Floors, lowest first; a folder includes its own floor's folder and lower floors, never one
# beside it or above it.
FLOORS = [("json", "text"), ("base",), ("platform",), ("tags", "image"), ("tools",), ("extract",),
          ("write",), ("lib",)]
FLOOR = {folder: level for level, folders in enumerate(FLOORS) for folder in folders}
# The one include upward: the tools read the host's settings, the state the library keeps.
UPWARD = {("tools", "lib/settings.h")}
PUBLIC = "quillmoor/"  # the C ABI, include/quillmoor
TAG_HEADERS = {"tags/tag.h", "tags/tag_model.h", "tags/tag_file.h", "tags/tag_editor.h"}
TAG_ROOMS = {"toolkit", "stream", "save"}  # any other folder of src/tags is a container's

# Headers of the libraries, each included by one folder only, and of the operating systems.
LIBRARIES = [(re.compile(r"pcre2\.h$"), "src/text"),
             (re.compile(r"(turbojpeg|png)\.h$|webp/"), "src/image"),
             (re.compile(r"nlohmann/"), "src/json host")]
SYSTEM = re.compile(r"(windows|winver|aclapi|io|unistd|dlfcn|spawn|dirent)\.h$|sys/")
SYSTEM_HOMES = ("src/platform/posix/", "src/platform/win32/", "host/posix/", "host/win32/")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def tags_rule(path, target):
    """Why `path` in src/tags may not include `target` in src/tags, or None."""
    room = path.parts[2] if len(path.parts) > 3 else None  # None: the top of src/tags
    parts = target.split("/")
    into = parts[1] if len(parts) > 2 else None
    if into is None:
        return None  # the top's headers are everyone's in src/tags
    if room is None:
        return None if path.suffix == ".cpp" else "a top-level header includes only the top"
    if room == "toolkit":
        return None if into == "toolkit" else "toolkit/ includes only the top and toolkit/"
    if room == "stream":
        return None if into in ("toolkit", "stream") else "stream/ includes the top, toolkit/ and stream/"
    if room == "save":
        return None
    if into in ("toolkit", "stream", room, "mpeg"):
        return None
    return "a container includes the top, toolkit/, stream/, its own folder and mpeg/"


def src_rule(path, target):
    folder = path.parts[1]
    into = target.split("/")[0]
    if target.startswith(PUBLIC):
        return None if folder == "lib" else "only src/lib includes the C ABI"
    if into not in FLOOR:
        return "names no folder of src/"
    if into == folder:
        if folder == "tags":
            return tags_rule(path, target)
        if folder == "platform" and re.match(r"platform/(posix|win32)/", target):
            if len(path.parts) < 4 or path.parts[2] != target.split("/")[1]:
                return "an operating system's platform code is included only beside it"
        return None
    if (folder, target) in UPWARD:
        return None
    if FLOOR[into] >= FLOOR[folder]:
        return f"{folder}/ may not include {into}/ (a floor beside or above it)"
    if into == "tags" and target not in TAG_HEADERS:
        return "outside src/tags only " + ", ".join(sorted(TAG_HEADERS))
    if into == "platform" and re.match(r"platform/(posix|win32)/", target):
        return "platform code is reached through src/platform's headers"
    return None


def host_rule(root, path, target):
    if target.startswith(PUBLIC):
        return None
    here = root / path.parent
    found = [d for d in (here, root / "host") if (d / target).is_file()]
    if not found:
        return "the host includes only its own headers and the C ABI"
    own = found[0].relative_to(root).parts
    if len(own) > 1 and own[:2] != path.parts[:2]:
        return "an operating system's host code is included only beside it"
    return None


def angle_rule(path, target, taglib):
    text = path.as_posix()
    for pattern, homes in LIBRARIES:
        if pattern.search(target):
            ok = any(text.startswith(home + "/") for home in homes.split())
            return None if ok else f"only {homes} includes <{target}>"
    if target in taglib:
        return None if text.startswith("src/tags/") else "only src/tags includes TagLib"
    if SYSTEM.match(target):
        return None if text.startswith(SYSTEM_HOMES) else "operating system headers belong in platform code"
    return None


def main():
    root = pathlib.Path(sys.argv[1])
    taglib = set()
    if len(sys.argv) > 2:
        base = pathlib.Path(sys.argv[2])
        if not base.is_dir():
            print(f"no TagLib headers in {base}")
            return 2
        taglib = {p.relative_to(base).as_posix() for p in base.rglob("*.h")}
    faults = []
    files = sorted(p for top in ("src", "host") for p in (root / top).rglob("*")
                   if p.suffix in (".h", ".cpp", ".hpp", ".cc"))
    for file in files:
        path = file.relative_to(root)
        for number, line in enumerate(file.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, target = match.groups()
            if quote == "<":
                why = angle_rule(path, target, taglib)
            elif path.parts[0] == "host":
                why = host_rule(root, path, target)
            else:
                why = src_rule(path, target)
            if why:
                close = ">" if quote == "<" else '"'
                faults.append(f"{path}:{number}: #include {quote}{target}{close}: {why}")
    print("\n".join(faults) if faults else f"{len(files)} files include within their lines")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

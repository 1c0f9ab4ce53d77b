#!/usr/bin/env python3
"""The fixture step of the reference check: takes the audio files out of the peer projects' test
data and keeps what the reference tools read from each, so that test runs read them once.

Usage: make_references.py OUTDIR TAGLIB_TARBALL

For TagLib (tests/data of TAGLIB_TARBALL, the tarball the build uses) and every project of
peer_sources.txt (its tarball in .cache/peer-test-data, fetched by
scripts/fetch-peer-test-data.sh when missing), OUTDIR/PROJECT/files gets the project's files of
the plugin's containers and wma, by their paths inside the test folder, and
OUTDIR/PROJECT/references.json what tag_view.py reads from each:

  {"files": [{"path": ..., "sha256": ..., "tags": tag_view.tags_of, "audio": tag_view.audio_of}]}

A project is redone only when its tarball, these scripts, mutagen or ffmpeg changed (its stamp
file says). One run at a time works in OUTDIR (OUTDIR.lock); every preset shares it.
"""
import concurrent.futures
import fcntl
import hashlib
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tarfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import mutagen  # noqa: E402

import tag_view  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
PEER_TARBALLS = ROOT / ".cache" / "peer-test-data"


def projects(taglib_tarball):
    """(name, tarball, test folder) of every project, TagLib first."""
    found = [("taglib", pathlib.Path(taglib_tarball), "tests/data")]
    for line in (HERE / "peer_sources.txt").read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            package, _, tarball, _, folder = line.split()
            found.append((package, PEER_TARBALLS / tarball, folder))
    return found


def stamp(tarball):
    digest = hashlib.sha256(tarball.read_bytes())
    for script in (HERE / "make_references.py", HERE / "tag_view.py",
                   HERE.parent / "write" / "read_tags.py"):
        digest.update(script.read_bytes())
    digest.update(mutagen.version_string.encode())
    digest.update(subprocess.run(["ffmpeg", "-version"], check=True, capture_output=True).stdout)
    return digest.hexdigest()


def extract(tarball, folder, files):
    """The regular files under `folder` of the tarball (below its top folder) whose extension is
    one of the containers', by their paths inside `folder`."""
    paths = []
    with tarfile.open(tarball) as archive:
        for member in archive.getmembers():
            parts = member.name.split("/", 1)
            inside = parts[1][len(folder) + 1:] if len(parts) == 2 and parts[1].startswith(
                folder + "/") else None
            if (not member.isfile() or not inside
                    or tag_view.extension_of(inside) not in tag_view.CONTAINERS):
                continue
            target = files / inside
            target.parent.mkdir(parents=True, exist_ok=True)
            with archive.extractfile(member) as source, open(target, "wb") as out:
                shutil.copyfileobj(source, out)
            paths.append(inside)
    return sorted(paths)


def reference(files, path):
    file = str(files / path)
    return {"path": path, "sha256": tag_view.sha256(pathlib.Path(file).read_bytes()),
            "tags": tag_view.tags_of(file), "audio": tag_view.audio_of(file)}


def make(name, tarball, folder, out):
    project = out / name
    stamp_file = project / "stamp"
    current = stamp(tarball)
    if stamp_file.is_file() and stamp_file.read_text() == current:
        return
    print(f"[references] {name}: reading {tarball.name} with mutagen, ffprobe and ffmpeg",
          file=sys.stderr)
    if project.exists():
        shutil.rmtree(project)
    files = project / "files"
    paths = extract(tarball, folder, files)
    jobs = int(os.environ.get("QUILLMOOR_JOBS", min(4, os.cpu_count() or 1)))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        entries = list(pool.map(lambda path: reference(files, path), paths))
    (project / "references.json").write_text(json.dumps({"files": entries}, indent=1))
    stamp_file.write_text(current)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    out = pathlib.Path(sys.argv[1])
    out.parent.mkdir(parents=True, exist_ok=True)
    lock = open(out.parent / (out.name + ".lock"), "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    found = projects(sys.argv[2])
    if not all(tarball.is_file() for _, tarball, _ in found[1:]):
        subprocess.run([ROOT / "scripts" / "fetch-peer-test-data.sh"], check=True)
    for name, tarball, folder in found:
        make(name, tarball, folder, out)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""quillmoor-host scan end to end, over small libraries made of the audio fixtures.

Usage: scan_test.py AUDIO_FIXTURES STAND_IN_TOOL [--windows] -- HOST_COMMAND...

HOST_COMMAND runs the host (through Wine for the Windows build, which gets its folders as
Z: paths and answers with them).
"""
import fcntl
import json
import os
import pathlib
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import unittest

FIXTURES = None
STAND_IN = None
HOST = None
WINDOWS = False


def host_path(path):
    """`path` as the host is given it, and as it writes it back."""
    return "Z:" + str(path).replace("/", "\\") if WINDOWS else str(path)


def scan(*args, cwd, **kwargs):
    return subprocess.run([*HOST, "scan", *map(str, args)], cwd=cwd, capture_output=True,
                          stdin=subprocess.DEVNULL, **kwargs)


def relative(path, root):
    """A path the host wrote, relative to `root` in POSIX form."""
    return os.path.relpath(path.replace("\\", "/"), host_path(root).replace("\\", "/"))


def lines_of(text, root):
    """The result lines, with each path made relative to `root`."""
    entries = [json.loads(line) for line in text.decode().splitlines()]
    for entry in entries:
        entry["path"] = relative(entry["path"], root)
    return entries


def text_of(stderr):
    """Standard error as text, the line ends of Windows text mode made plain."""
    return stderr.decode().replace("\r\n", "\n")


def summary_counts(stderr):
    """The summary's "name: number" lines, and its formats as {format: files}."""
    text = text_of(stderr)
    counts = {name: int(n) for name, n in re.findall(r"^  ([a-z_ ()]+): (\d+)$", text, re.M)}
    formats = re.search(r"^  formats: (.*)$", text, re.M).group(1)
    counts["formats"] = dict((f, int(n)) for f, n in (p.split(" ") for p in formats.split(", ")))
    return counts


class Library:
    """A small library of books in folders: a loop back to its root, a second way into one
    folder, files the plugin does not support and one that is not audio."""

    def __init__(self, root):
        self.root = root
        self.place("tone.flac", "Book A/chapter 1.flac")
        self.place("tone.m4a", "Book A/chapter 2.m4a")
        self.place("tone.ogg", "书 B/tone.ogg")
        self.place("tone.mp3", "书 B/tone.mp3")
        (root / "书 B/notes.txt").write_text("not audio\n")
        (root / "Broken").mkdir()
        (root / "Broken/noise.flac").write_bytes(b"not a FLAC stream" * 100)
        os.symlink("..", root / "Book A/back to the root")
        os.symlink("../书 B", root / "Book A/to B")

    def place(self, fixture, name):
        target = self.root / name
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(FIXTURES / fixture, target)

    # Book B is first reached through the link in Book A, and walked only there.
    FILES = ["Book A/chapter 1.flac", "Book A/chapter 2.m4a", "Book A/to B/tone.ogg",
             "Broken/noise.flac"]


class ScanTest(unittest.TestCase):
    def setUp(self):
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="quillmoor-scan-test-"))
        self.root = self.work / "library"
        self.root.mkdir()

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_library_gives_one_line_per_supported_file_in_walk_order(self):
        Library(self.root)
        run = scan(host_path(self.root), "--jobs", "1", cwd=self.work)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertNotIn("\r", text_of(run.stderr), "no progress line when stderr is no terminal")
        entries = lines_of(run.stdout, self.root)
        self.assertEqual([e["path"] for e in entries], Library.FILES)
        results = {e["path"]: e["result"] for e in entries}
        for name in Library.FILES[:3]:
            self.assertEqual(results[name]["title"], "A Tone")
            cover = relative(results[name]["cover_url"], self.root)
            self.assertEqual(os.path.dirname(cover), os.path.dirname(name))
            self.assertTrue((self.root / cover).is_file())
        self.assertEqual(results["Broken/noise.flac"], {"duration": 0.0, "format": "flac"})
        self.assertEqual(summary_counts(run.stderr), {
            "formats": {"flac": 2, "m4a": 1, "ogg": 1}, "with a title": 3,
            "with a cover_url": 3, "with a zero duration": 1, "failures": 0,
            "not supported (skipped)": 2})
        self.assertRegex(text_of(run.stderr), r"Scanned 4 files in [\d.]+ s \([\d.]+ files/s\)")

        # More threads and an output file: the same lines, in the same order.
        out = self.work / "lines.jsonl"
        threaded = scan(host_path(self.root), "--jobs", "3", "--out", host_path(out),
                        cwd=self.work)
        self.assertEqual(threaded.returncode, 0, threaded.stderr)
        self.assertEqual(threaded.stdout, b"")
        self.assertEqual(out.read_bytes(), run.stdout)

    def test_no_cover_writes_no_cover_file(self):
        Library(self.root)
        run = scan(host_path(self.root), "--no-cover", cwd=self.work)
        self.assertEqual(run.returncode, 0, run.stderr)
        entries = lines_of(run.stdout, self.root)
        self.assertEqual(len(entries), 4)
        self.assertFalse(any("cover_url" in e["result"] for e in entries))
        self.assertEqual(list(self.root.rglob("cover.*")), [])
        self.assertEqual(summary_counts(run.stderr)["with a cover_url"], 0)

    def test_unreadable_roots_are_failures_and_a_file_root_is_scanned(self):
        Library(self.root)
        run = scan(host_path(self.root / "missing"), host_path(self.root / "Book A/chapter 2.m4a"),
                   cwd=self.work)
        self.assertEqual(run.returncode, 1, run.stderr)
        entries = lines_of(run.stdout, self.root)
        self.assertEqual([e["path"] for e in entries], ["missing", "Book A/chapter 2.m4a"])
        self.assertIn("error", entries[0])
        self.assertEqual(entries[1]["result"]["title"], "A Tone")
        self.assertEqual(summary_counts(run.stderr)["failures"], 1)

    def test_a_name_that_is_not_utf8_is_a_failure(self):
        if WINDOWS:
            self.skipTest("Windows file names are always Unicode")
        shutil.copyfile(FIXTURES / "tone.ogg", os.path.join(bytes(self.root), b"bad \xff.ogg"))
        run = scan(self.root, cwd=self.work)
        self.assertEqual(run.returncode, 1, run.stderr)
        entry = json.loads(run.stdout)
        self.assertEqual(entry["error"], "the file name is not UTF-8")
        self.assertTrue(entry["path"].endswith("bad \ufffd.ogg"))

    def many_files(self, count, folder="many"):
        """`count` links to one tagged file in `folder`."""
        folder = self.root / folder
        folder.mkdir()
        shutil.copyfile(FIXTURES / "tone.flac", folder / "0.flac")
        for i in range(1, count):
            os.link(folder / "0.flac", folder / f"{i}.flac")

    def scan_on_a_terminal(self, *args):
        """The host scanning with standard error on a terminal: the process and the terminal."""
        controller, terminal = pty.openpty()
        # Wide enough that no line of the summary wraps.
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 400, 0, 0))
        process = subprocess.Popen([*HOST, "scan", host_path(self.root), *args,
                                    "--out", host_path(self.work / "lines.jsonl")],
                                   cwd=self.work, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=terminal)
        os.close(terminal)
        return process, Terminal(controller)

    def test_progress_line_on_a_terminal(self):
        # The last file holds the scan, so the line shows with the count and an ETA however
        # fast the others go.
        self.many_files(20)
        hold = Hold(self.work, self.root / "zz held/book.flac")
        process, terminal = self.scan_on_a_terminal("--jobs", "1")
        terminal.read_until(r"20/21 *files *[\d.]+ *files/s *ETA *\d+:\d\d")
        hold.release()
        terminal.read_until(r"Scanned 21 files")
        terminal.read_to_end()
        self.assertEqual(process.wait(), 0)
        self.assertRegex(terminal.text, r"/21\+? *files *[\d.]+ *files/s")

    def test_interrupt_ends_with_the_summary_of_the_work_done(self):
        # The first file is held, so the others all end while its call is under way: the
        # interrupt leaves it unreached, and the lines finished behind it are written.
        total = 40
        hold = Hold(self.work, self.root / "a held/book.flac")
        self.many_files(total - 1)
        process, terminal = self.scan_on_a_terminal("--jobs", "2")
        terminal.read_until(rf"{total - 1}/{total} *files")
        process.send_signal(signal.SIGINT)
        terminal.read_until(r"Interrupted: waiting for the calls under way")
        hold.release()
        terminal.read_to_end()
        self.assertEqual(process.wait(), 130, terminal.text)
        summary = re.search(r"Interrupted: scanned (\d+) files .*; (\d+) files found were not "
                            r"reached", terminal.text)
        self.assertIsNotNone(summary, terminal.text)
        self.assertEqual((int(summary.group(1)), int(summary.group(2))), (total - 1, 1))
        lines = (self.work / "lines.jsonl").read_bytes().decode().splitlines()
        self.assertEqual(len(lines), total - 1)
        self.assertTrue(all(json.loads(line)["result"]["title"] == "A Tone" for line in lines))
        self.assertEqual(summary_counts(terminal.text.encode())["formats"], {"flac": total - 1})


class Terminal:
    """The controlling side of a pseudo-terminal, and the text shown on it so far."""

    def __init__(self, controller):
        self.controller = controller
        self.shown = b""
        self.text = ""

    # Only for a test that fails: a scan that never shows what the test waits for, held up by
    # the test's own stand-in, would otherwise wait for ctest's time-out and show nothing.
    SILENCE_SECONDS = 600

    def read(self):
        """More of what the terminal shows; False once it closed with the process."""
        ready, _, _ = select.select([self.controller], [], [], self.SILENCE_SECONDS)
        if not ready:
            raise AssertionError(f"the terminal showed nothing new for {self.SILENCE_SECONDS} s:\n"
                                 f"{self.text}")
        try:
            chunk = os.read(self.controller, 65536)
        except OSError:
            chunk = b""
        self.shown += chunk
        # Wine's console draws through escape sequences, and spaces as cursor moves.
        spaced = re.sub(rb"\x1b\[(\d*)C", lambda m: b" " * int(m.group(1) or 1), self.shown)
        plain = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", spaced).decode(errors="replace")
        self.text = plain.replace("\r\n", "\n")
        return bool(chunk)

    def read_until(self, pattern):
        while not re.search(pattern, self.text):
            if not self.read():
                raise AssertionError(f"the terminal never showed {pattern!r}:\n{self.text}")

    def read_to_end(self):
        while self.read():
            pass
        os.close(self.controller)


class Hold:
    """A file without tags, whose extract_metadata call lasts until release(): the plugin gives
    it to ffprobe, here a stand-in in the working folder that first reads a FIFO to its end."""

    def __init__(self, work, book):
        book.parent.mkdir(parents=True, exist_ok=True)
        book.write_bytes(b"no tags here" * 100)
        tool = work / ("ffprobe.exe" if WINDOWS else "ffprobe")
        shutil.copy(STAND_IN, tool)
        self.path = work / "hold"
        os.mkfifo(self.path)
        # Opened for reading and writing, which never waits for the other end (nor holds up
        # Wine's server, which opens the FIFO for the stand-in).
        self.fifo = os.open(self.path, os.O_RDWR)
        pathlib.Path(f"{tool}.json").write_text(json.dumps({"hold": host_path(self.path)}))

    def release(self):
        # A stand-in that has the FIFO open reads its end when its only writer closes; one that
        # has not opened it yet finds an empty file in its place (a FIFO without a writer would
        # keep its open waiting).
        empty = self.path.with_name("released")
        empty.write_bytes(b"")
        os.replace(empty, self.path)
        os.close(self.fifo)


def main():
    global FIXTURES, STAND_IN, HOST, WINDOWS
    args = sys.argv[1:]
    split = args.index("--")
    options, HOST = args[:split], args[split + 1:]
    FIXTURES = pathlib.Path(options[0])
    STAND_IN = pathlib.Path(options[1])
    WINDOWS = "--windows" in options[2:]
    unittest.main(argv=[sys.argv[0]], verbosity=2)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Whole-program timings of vok on a 100 MB, 1.3-million-line file.

Runs the real binary in a pseudo-terminal (private HOME, fresh workspace) and
measures, in this order:
  * first screen: start of the process until the first frame that shows the
    file's first line;
  * key-to-frame latency of a letter, Down, Page Down and the jump to the end
    (Ctrl+Shift+Down, alternating with the jump back, which selects all it
    passes; and Ctrl+G with the last line number), as the time from
    writing the key to the first byte of the answering frame (a frame is
    composed in full and written in one write, so its first byte marks the
    end of the work);
  * letters typed right after a pause of 150 ms, while the session writer
    is saving the dirty 100 MB buffer, next to letters typed without pause;
  * find: Ctrl+F, then the word pasted, until the frame showing the match
    counter "1/1";
  * peak memory (VmHWM) against the file size, read before quitting.

Usage: bench/vok/run.py [--vok build/default/src/vok/vok] [--file PATH]
                        [--keys 200] [--rounds 5] [--cols 120] [--rows 40]
The file is generated once (default /tmp/vok-bench-100mb.txt).
"""

import argparse
import fcntl
import json
import os
import pty
import random
import re
import select
import shutil
import signal
import statistics
import struct
import sys
import tempfile
import termios
import time

FIRST_WORD = "openingline"
FIND_WORD = "zanzibar"
LINES = 1_300_000
TARGET_BYTES = 100 * 1000 * 1000
ANSI = re.compile(rb"\x1b(\[[0-9;?<>=]*[ -/]*[@-~]|\][^\x07]*\x07|[()][0-9A-Za-z]|[=>])")

UP = b"\x1b[A"
DOWN = b"\x1b[B"
RIGHT = b"\x1b[C"
PAGE_DOWN = b"\x1b[6~"
END = b"\x1b[F"
HOME = b"\x1b[H"
DOC_END = b"\x1b[1;6B"
DOC_START = b"\x1b[1;6A"


def generate(path):
    words = ("alpha beta gamma delta render buffer window cursor line column frame "
             "session thread input output value index table folder stream packet "
             "kernel module signal vector matrix string number record engine").split()
    rng = random.Random(7)
    per_line = TARGET_BYTES // LINES - 1
    find_line = LINES - 5000
    tmp = path + ".part"
    with open(tmp, "w") as f:
        for i in range(LINES):
            if i == 0:
                head = FIRST_WORD + " "
            elif i == find_line:
                head = f"{i:07d} {FIND_WORD} "
            else:
                head = f"{i:07d} "
            parts = [head]
            n = len(head)
            while n < per_line:
                w = rng.choice(words)
                parts.append(w + " ")
                n += len(w) + 1
            f.write("".join(parts)[:per_line] + "\n")
    os.replace(tmp, path)


class Program:
    def __init__(self, vok, args, cols, rows, settings=None, cwd=None):
        self.home = tempfile.mkdtemp(prefix="vok-bench-home-")
        self.work = os.path.join(self.home, "work")
        os.makedirs(os.path.join(self.home, ".config", "vok"))
        os.makedirs(self.work)
        if settings:
            # Only the keys given; the program fills in the rest.
            with open(os.path.join(self.home, ".config", "vok", "settings.json"), "w") as f:
                json.dump(settings, f)
        env = {"HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
               "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
               "TERM": "xterm-256color", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        self.started = time.perf_counter()
        pid, fd = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
            try:
                os.chdir(cwd or self.work)
                os.execve(vok, [vok] + args, env)
            except OSError as e:
                # The child must never fall back into the caller's code: it
                # would run the rest of the benchmark, cleanup included.
                os.write(2, f"cannot start {vok}: {e}\r\n".encode())
            os._exit(127)
        self.pid, self.fd = pid, fd
        self.out = bytearray()

    def read(self, timeout):
        """Reads what arrives within timeout; returns the arrival time of the first byte."""
        r, _, _ = select.select([self.fd], [], [], timeout)
        if not r:
            return None
        t = time.perf_counter()
        try:
            data = os.read(self.fd, 1 << 20)
        except OSError:
            return None
        self.out += data
        return t

    def drain(self, quiet=0.02):
        while self.read(quiet) is not None:
            pass

    def wait_text(self, text, timeout=30.0):
        end = time.perf_counter() + timeout
        while time.perf_counter() < end:
            t = self.read(0.05)
            if t is not None and text.encode() in ANSI.sub(b"", bytes(self.out)):
                return t
        return None

    def key(self, data, timeout=2.0):
        """Writes a key; the time until the first byte of the frame, in ms."""
        self.drain(0.005)
        t0 = time.perf_counter()
        os.write(self.fd, data)
        t1 = self.read(timeout)
        if t1 is None:
            return None
        self.drain()
        return (t1 - t0) * 1000

    def peak_rss(self):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
        return 0

    def quit(self):
        os.write(self.fd, b"\x11")
        self.drain(0.2)
        os.write(self.fd, b"\x11")
        end = time.perf_counter() + 60
        while time.perf_counter() < end:
            self.read(0.1)
            pid, _ = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                break
        else:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)
        shutil.rmtree(self.home, ignore_errors=True)


def summary(samples):
    s = sorted(x for x in samples if x is not None)
    if not s:
        return "no frames"
    p95 = s[min(len(s) - 1, int(round(0.95 * (len(s) - 1))))]
    missing = len(samples) - len(s)
    extra = f", {missing} without a frame" if missing else ""
    return (f"p50 {statistics.median(s):6.2f} ms  p95 {p95:6.2f} ms  "
            f"max {s[-1]:6.2f} ms  (n={len(s)}{extra})")


def arguments(default_file, make_file):
    """The options of a whole-program benchmark; the test file is made with
    make_file(path) when it does not exist yet."""
    ap = argparse.ArgumentParser()
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument("--vok", default=os.path.join(root, "build/default/src/vok/vok"))
    ap.add_argument("--file", default=default_file)
    ap.add_argument("--keys", type=int, default=200)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--cols", type=int, default=120)
    ap.add_argument("--rows", type=int, default=40)
    a = ap.parse_args()
    if not os.path.exists(a.file):
        print(f"generating {a.file} …", file=sys.stderr)
        make_file(a.file)
    return a


def main():
    a = arguments("/tmp/vok-bench-100mb.txt", generate)
    size = os.path.getsize(a.file)
    with open(a.file, "rb") as f:
        lines = sum(chunk.count(b"\n") for chunk in iter(lambda: f.read(1 << 24), b""))
    print(f"file: {a.file}, {size / 1e6:.1f} MB, {lines} lines; screen {a.cols} x {a.rows}")

    firsts, peaks = [], []
    for _ in range(a.rounds):
        p = Program(a.vok, [a.file], a.cols, a.rows)
        t = p.wait_text(FIRST_WORD)
        firsts.append(None if t is None else (t - p.started) * 1000)
        p.drain(0.2)
        peaks.append(p.peak_rss())
        p.quit()
    ok = [x for x in firsts if x is not None]
    print(f"first screen: median {statistics.median(ok):.0f} ms over {len(ok)} runs "
          f"(all: {', '.join(f'{x:.0f}' for x in ok)})" if ok else "first screen: never shown")
    print(f"peak memory after the first screen: {max(peaks) / 1e6:.0f} MB = "
          f"{max(peaks) / size:.2f}x the file")

    p = Program(a.vok, [a.file], a.cols, a.rows)
    if p.wait_text(FIRST_WORD) is None:
        print("the file never showed", file=sys.stderr)
    p.drain(0.3)
    clean = {"Down": [], "Page Down": [], "jump to the end": []}
    for i in range(a.keys):
        clean["Down"].append(p.key(DOWN))
    for i in range(a.keys):
        clean["Page Down"].append(p.key(PAGE_DOWN))
    for i in range(a.keys):
        clean["jump to the end"].append(p.key(DOC_END if i % 2 == 0 else DOC_START))
    # The jump without a selection: Ctrl+G, the last line number, Enter
    # (timed from Enter).
    clean["go to the last line"] = []
    for i in range(max(1, a.keys // 10)):
        p.key(b"\x07")
        p.key(str(lines if i % 2 == 0 else 1).encode())
        clean["go to the last line"].append(p.key(b"\r"))
    for name, s in clean.items():
        print(f"key {name:16s} {summary(s)}")

    typing = [p.key(b"x") for _ in range(a.keys)]
    print(f"key letter (typing) {summary(typing)}")
    # After a pause the session timer has fired: the writer is saving the
    # dirty buffer (about the file size of JSON) while these keys arrive.
    during = []
    for _ in range(max(1, a.keys // 10)):
        time.sleep(0.15)
        during += [p.key(b"y") for _ in range(10)]
    print(f"key letter (session save running) {summary(during)}")
    peak_dirty = p.peak_rss()

    p.key(b"\x06")
    # The cursor has landed when the frame shows the match counter "1/1".
    mark = len(p.out)
    t0 = time.perf_counter()
    os.write(p.fd, b"\x1b[200~" + FIND_WORD.encode() + b"\x1b[201~")
    landed = None
    end = t0 + 10
    while landed is None and time.perf_counter() < end:
        t = p.read(0.05)
        if t is not None and b"1/1" in ANSI.sub(b"", bytes(p.out[mark:])):
            landed = t
    p.drain(0.1)
    print(f"find '{FIND_WORD}' near the end (pasted into Ctrl+F): "
          f"{(landed - t0) * 1000:.0f} ms" if landed else "find: the match never showed")
    p.key(b"\x1b")
    print(f"peak memory with the dirty buffer and its session saves: {peak_dirty / 1e6:.0f} MB = "
          f"{peak_dirty / size:.2f}x the file")
    t0 = time.perf_counter()
    p.quit()
    print(f"quit with the unsaved 100 MB buffer (session written): "
          f"{(time.perf_counter() - t0) * 1000 - 200:.0f} ms")


if __name__ == "__main__":
    main()

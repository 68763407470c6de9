#!/usr/bin/env python3
"""Syntax colours as a user meets them: the whole program in a pseudo-terminal.

Runs each given binary (this build, and another to compare with, such as a
build from before the colours) in turn on the same generated files, keys
typed one by one, and measures:
  * a 1 MB C file and a 1 MB Python file (120 x 40): time to the first
    screen (the first frame showing the file's first line), time until the
    first frame in the keyword colour (this build only; the terminal theme's
    blue), and peak memory (VmHWM) once the colours are shown;
  * a 10,000-line C file: key-to-frame latency of letters typed in the middle
    of it;
  * the 100 MB file of bench/vok/run.py, named ".c" (over the size limit):
    letters typed at its end;
  * a 200 x 60 screen of the 1 MB C file: latency of Down and Page Down,
    each frame drawing colours for the lines it shows.

Each measurement alternates between the binaries round by round, and the
load average is printed at the start and the end (the machine may be shared).

Usage: bench/syntax/run.py [--vok BIN] [--compare BIN] [--keys 100] [--rounds 5]
                           [--skip-big]
"""

import argparse
import os
import random
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "vok"))
import run as vokrun  # noqa: E402

KEYWORD = b"\x1b[34m"  # Palette.Blue of the terminal theme
PAGE_DOWN = b"\x1b[6~"


def c_text(target):
    rng = random.Random(3)
    parts, n, i = ["/* generated */\n#include <stdio.h>\n"], 0, 0
    while n < target:
        body = (f"/* step {i}: adds the weights of the {rng.choice(['left', 'right', 'top'])} side */\n"
                f"static int weigh_{i}(const char *name, int count) {{\n"
                f"  int total = {rng.randint(0, 9999)};\n"
                f"  for (int k = 0; k < count; ++k) {{\n"
                f"    if (name[k] == 'x') total += k * {rng.randint(2, 99)}; // skip\n"
                f"    else printf(\"%s: %d\\n\", name, total);\n"
                f"  }}\n"
                f"  return total;\n"
                f"}}\n\n")
        parts.append(body)
        n += len(body)
        i += 1
    return "".join(parts)


def py_text(target):
    rng = random.Random(4)
    parts, n, i = ["# generated\nimport os\n\n"], 0, 0
    while n < target:
        body = (f"def weigh_{i}(name, count):\n"
                f"    \"\"\"Adds the weights of {rng.choice(['left', 'right', 'top'])}.\"\"\"\n"
                f"    total = {rng.randint(0, 9999)}\n"
                f"    for k in range(count):\n"
                f"        if name[k] == 'x':  # skip\n"
                f"            total += k * {rng.randint(2, 99)}\n"
                f"        else:\n"
                f"            print(f\"{{name}}: {{total}}\")\n"
                f"    return total\n\n\n")
        parts.append(body)
        n += len(body)
        i += 1
    return "".join(parts)


def write(path, text):
    if not os.path.exists(path):
        with open(path, "w") as f:
            f.write(text)
    return path


def open_file(vok, path, cols, rows):
    p = vokrun.Program(vok, [path], cols, rows)
    with open(path) as f:
        first = f.readline().strip()[:20]
    t = p.wait_text(first)
    return p, (None if t is None else (t - p.started) * 1000)


def first_screen(vok, path, rounds):
    firsts, colours, peaks = [], [], []
    for _ in range(rounds):
        p, first = open_file(vok, path, 120, 40)
        firsts.append(first)
        seen = None
        end = time.perf_counter() + 5
        while time.perf_counter() < end and seen is None:
            t = p.read(0.05)
            if t is not None and KEYWORD in p.out:
                seen = t
        if KEYWORD in p.out and seen is None:
            seen = p.started  # in the first frame already
        colours.append(None if seen is None or first is None else (seen - p.started) * 1000 - first)
        p.drain(0.5)
        peaks.append(p.peak_rss())
        p.quit()
    return firsts, colours, peaks


def med(xs):
    xs = [x for x in xs if x is not None]
    return f"{statistics.median(xs):7.1f}" if xs else "   none"


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def typing(vok, path, keys, goto=None, end=False):
    p, _ = open_file(vok, path, 120, 40)
    p.drain(1.0)
    if goto:
        p.key(b"\x07")
        p.key(str(goto).encode())
        p.key(b"\r")
    if end:
        p.key(b"\x1b[1;6B")
        p.key(b"\x1b[1;6A")
        p.key(b"\x1b[1;6B")
        p.key(b"\x1b")
    p.drain(0.5)
    out = [p.key(b"x") for _ in range(keys)]
    p.quit()
    return out


def scrolling(vok, path, keys):
    p, _ = open_file(vok, path, 200, 60)
    p.drain(1.5)
    down = [p.key(vokrun.DOWN) for _ in range(keys)]
    pages = [p.key(PAGE_DOWN) for _ in range(keys)]
    p.quit()
    return down, pages


def main():
    ap = argparse.ArgumentParser()
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument("--vok", default=os.path.join(root, "build/default/src/vok/vok"))
    ap.add_argument("--compare", default=None, help="another vok binary, measured the same way")
    ap.add_argument("--keys", type=int, default=100, help="keys per binary and measurement, over all rounds")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--skip-big", action="store_true", help="leave out the 100 MB file")
    a = ap.parse_args()

    c1 = write("/tmp/vok-bench-syntax-1mb.c", c_text(1_000_000))
    py1 = write("/tmp/vok-bench-syntax-1mb.py", py_text(1_000_000))
    c10k = write("/tmp/vok-bench-syntax-10k.c", "".join(c_text(400_000).splitlines(True)[:10_000]))
    big = None
    if not a.skip_big:
        txt = "/tmp/vok-bench-100mb.txt"
        if not os.path.exists(txt):
            vokrun.generate(txt)
        big = "/tmp/vok-bench-100mb.c"
        if not os.path.exists(big):
            os.symlink(txt, big)

    # Each measurement takes its rounds in turn from every binary, so a
    # change of load on a shared machine falls on all of them alike.
    binaries = [("this build", a.vok)] + ([("compared", a.compare)] if a.compare else [])
    for name, vok in binaries:
        print(f"{name}: {vok}")
    print(f"load average at the start: {load()}")
    keys_per_round = max(1, a.keys // a.rounds)

    def each(measure):
        got = {name: [] for name, _ in binaries}
        for _ in range(a.rounds):
            for name, vok in binaries:
                got[name].append(measure(vok))
        return got

    for label, path in (("1 MB C", c1), ("1 MB Python", py1)):
        got = each(lambda vok: first_screen(vok, path, 1))
        for name, _ in binaries:
            firsts = [r[0][0] for r in got[name]]
            colours = [r[1][0] for r in got[name]]
            peaks = [r[2][0] for r in got[name]]
            print(f"{label:12s} {name:10s} first screen {med(firsts)} ms   colours after it {med(colours)} ms   "
                  f"peak memory {statistics.median(peaks) / 1048576:6.1f} MiB (max {max(peaks) / 1048576:.1f})")

    def keys(title, measure):
        got = each(measure)
        for name, _ in binaries:
            print(f"{title:31s} {name:10s} {vokrun.summary([x for r in got[name] for x in r])}")

    keys("typed letter, 10,000-line C", lambda vok: typing(vok, c10k, keys_per_round, goto=5000))
    if big:
        keys("typed letter, 100 MB .c (end)", lambda vok: typing(vok, big, max(5, keys_per_round // 2), end=True))
    got = each(lambda vok: scrolling(vok, c1, keys_per_round))
    for name, _ in binaries:
        print(f"{'200x60 1 MB C, Down':31s} {name:10s} {vokrun.summary([x for r in got[name] for x in r[0]])}")
        print(f"{'200x60 1 MB C, Page Down':31s} {name:10s} {vokrun.summary([x for r in got[name] for x in r[1]])}")
    print(f"load average at the end: {load()}")


if __name__ == "__main__":
    main()

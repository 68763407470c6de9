#!/usr/bin/env python3
"""Whole-program timings of the hex view on a 100 MB binary file, in a
pseudo-terminal (120 x 40, private HOME), keys typed one by one:

  * open: start of the process until the first frame that shows the file's
    first bytes, and peak memory (VmHWM) once that frame is drawn, for the
    hex view (binary files open in hex) and for the text open of the same
    file ("openBinaryHex" off), in alternating rounds;
  * moving in the hex view: key-to-frame latency of Right, Down, Page Down
    and End / Home in turn;
  * typing at the end of the file: End, then hex digits typed one by one;
    the first digit of a pair only shows as pending, the second sets the
    last byte (one undo step) and redraws. Peak memory after the typing.

Latency is the time from writing a key to the first byte of the frame that
answers it (a frame is composed in full and written in one write).

Usage: bench/hex/run.py [--vok build/default/src/vok/vok] [--file PATH]
                        [--keys 200] [--rounds 5]
The file is generated once (default /tmp/vok-bench-100mb.bin): a short
header, a zero byte (which makes it binary), then seeded random bytes.
"""

import argparse
import os
import random
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "bench", "vok"))
from run import DOWN, END, HOME, PAGE_DOWN, RIGHT, Program, summary  # noqa: E402  (the pseudo-terminal driver of bench/vok)

SIZE = 100 * 1000 * 1000
HEADER = b"VOKBENCH\x00"
FIRST_HEX = "00000000  56 4f 4b 42 45 4e 43 48"
FIRST_TEXT = "VOKBENCH"


def generate(path):
    if os.path.exists(path) and os.path.getsize(path) == SIZE:
        return
    rng = random.Random(7)
    tmp = path + ".part"
    with open(tmp, "wb") as f:
        f.write(HEADER)
        left = SIZE - len(HEADER)
        while left:
            n = min(left, 1 << 24)
            f.write(rng.randbytes(n))
            left -= n
    os.replace(tmp, path)


def open_once(vok, path, hex_view):
    p = Program(vok, [path], 120, 40, settings={"openBinaryHex": hex_view})
    t = p.wait_text(FIRST_HEX if hex_view else FIRST_TEXT, timeout=120)
    p.drain(0.3)
    result = (None if t is None else (t - p.started) * 1000, p.peak_rss())
    p.quit()
    return result


def opens(vok, path, rounds):
    runs = {True: [], False: []}
    for _ in range(rounds):
        for hex_view in (True, False):
            runs[hex_view].append(open_once(vok, path, hex_view))
    size = os.path.getsize(path)
    medians = {}
    for hex_view, label in ((True, "hex view"), (False, "text open")):
        times = [t for t, _ in runs[hex_view] if t is not None]
        peak = max(m for _, m in runs[hex_view])
        if not times:
            print(f"{label}: the first frame never showed")
            continue
        medians[hex_view] = statistics.median(times)
        print(f"{label:9s}: start to first frame median {medians[hex_view]:7.0f} ms "
              f"(all: {', '.join(f'{t:.0f}' for t in times)}); peak memory {peak / 1e6:.0f} MB "
              f"= {peak / size:.2f}x the file")
    if len(medians) == 2:
        print(f"hex / text first frame: {medians[True] / medians[False]:.2f}x")


def keys(vok, path, n):
    p = Program(vok, [path], 120, 40)
    if p.wait_text(FIRST_HEX, timeout=120) is None:
        print("keys: the hex view never showed", file=sys.stderr)
        p.quit()
        return
    p.drain(0.3)
    lat = {"Right": [p.key(RIGHT) for _ in range(n)],
           "Down": [p.key(DOWN) for _ in range(n)],
           "Page Down": [p.key(PAGE_DOWN) for _ in range(n // 2)],
           "End / Home": [p.key(END if i % 2 == 0 else HOME) for i in range(n // 2)]}
    p.key(END)
    first, second = [], []
    digits = "0123456789abcdef"
    for i in range(n):
        first.append(p.key(digits[i % 16].encode()))
        second.append(p.key(digits[(i * 7) % 16].encode()))
    lat["digit (pending)"] = first
    lat["digit (byte set)"] = second
    for name, s in lat.items():
        print(f"  key {name:16s} {summary(s)}")
    print(f"  peak memory after {n} bytes typed at the end: {p.peak_rss() / 1e6:.0f} MB")
    p.quit()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vok", default=os.path.join(ROOT, "build/default/src/vok/vok"))
    ap.add_argument("--file", default="/tmp/vok-bench-100mb.bin")
    ap.add_argument("--keys", type=int, default=200)
    ap.add_argument("--rounds", type=int, default=5)
    a = ap.parse_args()
    generate(a.file)
    print(f"{a.file}: {os.path.getsize(a.file) / 1e6:.0f} MB, 120 x 40")
    opens(a.vok, a.file, a.rounds)
    print("hex view keys:")
    keys(a.vok, a.file, a.keys)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""vok next to the other terminal editors, each run as a user runs it.

Every editor runs in its own pseudo-terminal (120 x 40 by default, private
HOME and XDG folders, so no one's settings count) on the same files, in the
same run, and is typed at as a user types: one write per key (or per
escape sequence), the next key only after the editor has answered the last.

Measured for each editor that is installed (vok, nano, vim, nvim, micro,
kak; missing ones are skipped):
  * first screen: start of the process until the file's first word shows,
    median of the rounds, for a 1 MB, a 10 MB and a 100 MB file of short
    lines, one 10 MB line, and 10 MB of CJK text;
  * peak memory (VmHWM) once that first screen settled, against the file size;
  * on the 100 MB file, key-to-frame latency (write to the first byte of the
    answer; p50 / p95 / max) of Down, Page Down, the jump to the end and back,
    and a typed letter;
  * bytes written for a letter typed in the middle of the screen;
  * find: the search key, then a seven-letter word that occurs once near the
    end typed letter by letter (its six-letter prefix occurs on a million
    lines), then Enter; the slowest letter, and the time from the last
    letter to the match line on screen; peak memory after it;
  * saving a copy of the 100 MB file after one typed letter: the save keys
    to the editor's own word for done ("Saved", "Wrote", "written"), its
    processor time and peak memory (kak is left out: no message to wait for).
Ratios are against vok (a ratio above 1 means the other editor needs more).

Needs python3-pyte (the screens are read through its terminal model).
Usage: bench/vok/compare.py [--vok build/default/src/vok/vok] [--rounds 3]
                           [--keys 60] [--cols 120] [--rows 40] [--only vok,vim]
                           [--sizes 1,10,100,line,cjk] [--save 100] [--tree 200000]
The files are generated once under the temporary directory (vok-compare-*).
"""

import argparse
import glob
import os
import random
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run import Program, summary  # noqa: E402

try:
    import pyte
except ImportError:
    sys.exit("compare.py reads the editors' screens with pyte: apt-get install python3-pyte")

FIRST = "openingline"
WORD = "streamz"  # "stream" is on about a million lines; "streamz" on one
WORDS = ("alpha beta gamma delta render buffer window cursor line column frame "
         "session thread input output value index table folder stream packet "
         "kernel module signal vector matrix string number record engine").split()
CJK = "漢字仮名交じり文の行編集画面表示速度検索置換保存終了開始端末窓"
TMP = tempfile.gettempdir()
LINES = {"1": 13_000, "10": 130_000, "100": 1_300_000}  # files of short lines, by MB

DOWN, PAGE_DOWN, RIGHT = b"\x1b[B", b"\x1b[6~", b"\x1b[C"


class Editor:
    """How one editor is started and driven."""

    def __init__(self, name, binary, typing=b"", normal=b"", end=b"", start=b"", find=b"", save=()):
        self.name, self.binary = name, binary
        self.typing = typing  # keys that enter a typing mode
        self.normal = normal  # keys that leave it
        self.end, self.start, self.find = end, start, find
        # Saving: (keys, text on screen once they are done) in turn.
        self.save = save


def editors(vok):
    known = [
        Editor("vok", vok, end=b"\x1b[1;6B", start=b"\x1b[1;6A", find=b"\x06",
               save=((b"\x13", "Saved"),)),
        Editor("nano", shutil.which("nano"), end=b"\x1b/", start=b"\x1b\\", find=b"\x17",
               save=((b"\x0f", "File Name to Write"), (b"\r", "Wrote"))),
        Editor("vim", shutil.which("vim"), typing=b"i", normal=b"\x1b", end=b"G", start=b"gg",
               find=b"/", save=((b":w\r", "written"),)),
        Editor("nvim", shutil.which("nvim"), typing=b"i", normal=b"\x1b", end=b"G", start=b"gg",
               find=b"/", save=((b":w\r", "written"),)),
        Editor("micro", shutil.which("micro"), end=b"\x1b[1;5F", start=b"\x1b[1;5H", find=b"\x06",
               save=((b"\x13", "Saved"),)),
        Editor("kak", shutil.which("kak"), typing=b"i", normal=b"\x1b", end=b"gj", start=b"gk",
               find=b"/"),
    ]
    return [e for e in known if e.binary and os.path.exists(e.binary)]


def write_lines(path, count, line_bytes, body, marks):
    """`count` lines of about `line_bytes` bytes; marks maps a line number to its head."""
    if os.path.exists(path):
        return
    rng = random.Random(7)
    tmp = path + ".part"
    with open(tmp, "w") as f:
        for i in range(count):
            head = FIRST + " " if i == 0 else marks.get(i, f"{i:07d} ")
            parts, n = [head], len(head.encode())
            while n < line_bytes:
                w = body(rng)
                parts.append(w + " ")
                n += len(w.encode()) + 1
            f.write("".join(parts) + "\n")
    os.replace(tmp, path)


def workload(size):
    """The file for a size name, generated on first use."""
    path = os.path.join(TMP, f"vok-compare-{size}.txt")
    word = lambda rng: rng.choice(WORDS)  # noqa: E731
    if size in LINES:
        count = LINES[size]
        write_lines(path, count, 76, word, {count - 5000: f"{count - 5000:07d} {WORD} "})
    elif size == "line":
        write_lines(path, 1, 10_000_000, word, {})
    elif size == "cjk":
        cjk = lambda rng: "".join(rng.choice(CJK) for _ in range(rng.randint(2, 6)))  # noqa: E731
        write_lines(path, 130_000, 76, cjk, {})
    return path


class Screen(pyte.Screen):
    def select_graphic_rendition(self, *attrs, private=False):
        # "CSI > 4 ; 2 m" (a keyboard mode some editors set) is no colour.
        if not private:
            super().select_graphic_rendition(*attrs)


class Run(Program):
    """One editor in a pseudo-terminal, its screen kept by a terminal model."""

    def __init__(self, binary, args, cols, rows, cwd=None):
        self.screen = Screen(cols, rows)
        self.stream = pyte.ByteStream(self.screen)
        super().__init__(binary, args, cols, rows, cwd=cwd)

    def read(self, timeout):
        mark = len(self.out)
        t = super().read(timeout)
        if t is not None:
            self.stream.feed(bytes(self.out[mark:]))
        return t

    def shows(self, text):
        return any(text in line for line in self.screen.display)

    def wait_for(self, text, timeout=60.0):
        """The arrival time of the output that put `text` on the screen."""
        end = time.perf_counter() + timeout
        if self.shows(text):
            return time.perf_counter()
        while time.perf_counter() < end:
            t = self.read(0.05)
            if t is not None and self.shows(text):
                return t
        return None

    def cpu_ms(self):
        """Processor time of all the editor's threads so far (robust where wall time is not)."""
        total = 0
        for stat in glob.glob(f"/proc/{self.pid}/task/*/schedstat"):
            try:
                with open(stat) as f:
                    total += int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass
        return total / 1e6

    def answer(self, data, quiet=0.05, timeout=5.0):
        """Writes a key: ms to the first byte of the answer, bytes and processor ms of all of it."""
        self.drain(0.005)
        mark = len(self.out)
        c0 = self.cpu_ms()
        t0 = time.perf_counter()
        os.write(self.fd, data)
        t1 = self.read(timeout)
        if t1 is None:
            return None, 0, None
        self.drain(quiet)
        return (t1 - t0) * 1000, len(self.out) - mark, self.cpu_ms() - c0

    def kill(self):
        try:
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
        except OSError:
            pass
        os.close(self.fd)
        shutil.rmtree(self.home, ignore_errors=True)
        # Swap and lock files left beside the file would stop the next start with a question.
        for left in glob.glob(os.path.join(TMP, ".vok-compare-*.sw?")):
            os.remove(left)


def first_screen(ed, path, a):
    times, peaks = [], []
    for _ in range(a.rounds):
        p = Run(ed.binary, [path], a.cols, a.rows)
        t = p.wait_for(FIRST)
        if t is not None:
            times.append((t - p.started) * 1000)
            p.drain(0.3)
            peaks.append(p.peak_rss())
        p.kill()
    return (statistics.median(times) if times else None), (max(peaks) if peaks else None)


def keys(ed, size, a):
    """Latencies, find and bytes per letter on one file."""
    path = workload(size)
    out = {}
    p = Run(ed.binary, [path], a.cols, a.rows)
    if p.wait_for(FIRST) is None:
        p.kill()
        return out
    p.drain(0.5)
    out["Down"] = [p.answer(DOWN) for _ in range(a.keys)]
    out["Page Down"] = [p.answer(PAGE_DOWN) for _ in range(a.keys)]
    out["jump to the end"] = [p.answer(ed.end if i % 2 == 0 else ed.start) for i in range(a.keys)]
    if a.keys % 2:
        p.answer(ed.start)

    # Find from the top: the letters one by one, Enter right after the last.
    p.answer(ed.find)
    letters = [p.answer(ch.encode(), quiet=0.03) for ch in WORD[:-1]]
    c0 = p.cpu_ms()
    t0 = time.perf_counter()
    os.write(p.fd, WORD[-1].encode())
    t1 = p.read(10)
    if t1 is not None:
        letters.append(((t1 - t0) * 1000, 0, None))
    os.write(p.fd, b"\r")
    # The match line starts with its number: on screen once the view is there.
    shown = p.wait_for(f"{LINES[size] - 5000:07d}", timeout=30)
    out["find letters"] = letters
    out["find"] = None if shown is None else (shown - t0) * 1000
    p.drain(0.3)
    out["find cpu"] = p.cpu_ms() - c0
    out["find peak"] = p.peak_rss()
    p.answer(b"\x1b")
    p.drain(0.2)
    if ed.normal:
        p.answer(ed.normal)

    # Letters typed in the middle of the screen.
    for _ in range(a.rows // 2):
        p.answer(DOWN, quiet=0.01)
    for _ in range(a.cols // 3):
        p.answer(RIGHT, quiet=0.01)
    if ed.typing:
        p.answer(ed.typing)
    typed = [p.answer(b"x", quiet=0.08) for _ in range(a.keys)]
    out["letter"] = typed
    sizes = sorted(n for _, n, _ in typed[1:])
    out["bytes per letter"] = sizes[len(sizes) // 2] if sizes else None
    p.kill()
    return out


def save(ed, size, a):
    """Saving a copy of the file after one letter typed: the time from the
    save keys to the editor saying it is done, its processor time and its
    peak memory; None for an editor whose way of saving is not known here."""
    if not ed.save:
        return None
    src = workload(size)
    path = os.path.join(TMP, f"vok-compare-save-{size}.txt")
    times, cpus, peaks = [], [], []
    for _ in range(a.rounds):
        shutil.copyfile(src, path)
        p = Run(ed.binary, [path], a.cols, a.rows)
        if p.wait_for(FIRST) is None:
            p.kill()
            continue
        p.drain(0.5)
        if ed.typing:
            p.answer(ed.typing)
        p.answer(b"x", quiet=0.08)
        if ed.normal:
            p.answer(ed.normal)
        p.drain(0.3)
        c0 = p.cpu_ms()
        t0 = time.perf_counter()
        done = None
        for keys, text in ed.save:
            os.write(p.fd, keys)
            done = p.wait_for(text, timeout=120)
            if done is None:
                break
        if done is not None and os.path.getsize(path) == os.path.getsize(src) + 1:
            times.append((done - t0) * 1000)
            p.drain(0.2)
            cpus.append(p.cpu_ms() - c0)
            peaks.append(p.peak_rss())
        p.kill()
    os.remove(path)
    if not times:
        return {}
    return {"time": statistics.median(times), "cpu": statistics.median(cpus), "peak": max(peaks)}


def tree(files):
    """A folder holding `files` empty files, a hundred to a folder, made once."""
    root = os.path.join(TMP, f"vok-compare-tree-{files}")
    if os.path.exists(root):
        return root
    tmp = root + ".part"
    shutil.rmtree(tmp, ignore_errors=True)
    for d in range((files + 99) // 100):
        sub = os.path.join(tmp, f"d{d // 100:03d}", f"e{d % 100:02d}")
        os.makedirs(sub)
        for i in range(min(100, files - d * 100)):
            open(os.path.join(sub, f"file{d}x{i}.txt"), "w").close()
    os.replace(tmp, root)
    return root


def quick_open(ed, a):
    """vok's quick open started in a big folder: the prompt, keys during the walk, Esc."""
    p = Run(ed.binary, [], a.cols, a.rows, cwd=tree(a.tree))
    out = {}
    if p.read(10) is None:
        p.kill()
        return out
    p.drain(0.5)
    t0 = time.perf_counter()
    os.write(p.fd, b"\x0f")
    shown = p.wait_for("Quick open", timeout=10)
    out["prompt"] = None if shown is None else (shown - t0) * 1000
    walking = lambda: p.shows("so far")  # noqa: E731
    letters, during = [], 0
    for ch in "file4":
        during += walking()
        letters.append(p.answer(ch.encode(), quiet=0.03))
    out["letters"], out["during"] = letters, during
    end = time.perf_counter() + 120
    while walking() and time.perf_counter() < end:
        p.read(0.05)
    out["walk"] = None if walking() else (time.perf_counter() - t0)
    out["peak"] = p.peak_rss()
    # A second opening walks again: the list found before answers at once,
    # and letters typed meanwhile answer as the first walk's did.
    p.answer(b"\x1b")
    p.answer(b"\x0f")
    again, during = [], 0
    for ch in "file4":
        during += walking()
        again.append(p.answer(ch.encode(), quiet=0.03))
    out["again"], out["again during"] = again, during
    out["again listed"] = p.shows(".txt")
    end = time.perf_counter() + 120
    while walking() and time.perf_counter() < end:
        p.read(0.05)
    out["again peak"] = p.peak_rss()
    # Esc in the middle of another walk: how soon the walk stops using the processor.
    p.answer(b"\x1b")
    p.answer(b"\x0f")
    p.drain(0.1)
    out["esc"] = p.answer(b"\x1b")
    c0 = p.cpu_ms()
    time.sleep(0.5)
    out["after esc cpu"] = p.cpu_ms() - c0
    p.kill()
    return out


def ratio(x, base):
    return f"{x / base:5.2f}x" if x and base else "   - "


def main():
    ap = argparse.ArgumentParser()
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument("--vok", default=os.path.join(root, "build/default/src/vok/vok"))
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--keys", type=int, default=60)
    ap.add_argument("--cols", type=int, default=120)
    ap.add_argument("--rows", type=int, default=40)
    ap.add_argument("--only", default="")
    ap.add_argument("--sizes", default="1,10,100,line,cjk")
    ap.add_argument("--tree", type=int, default=200_000, help="files in the quick open folder (0: skip)")
    ap.add_argument("--save", default="100", help="the file size saved after a typed letter (empty: skip)")
    a = ap.parse_args()
    eds = editors(os.path.abspath(a.vok))
    if a.only:
        eds = [e for e in eds if e.name in a.only.split(",")]
    print(f"editors: {', '.join(e.name for e in eds)}; screen {a.cols} x {a.rows}; "
          f"load average {os.getloadavg()[0]:.2f}")

    sizes = a.sizes.split(",")
    rows = []
    for size in sizes:
        path = workload(size)
        mb = os.path.getsize(path) / 1e6
        base_t = base_m = None
        for ed in eds:
            t, m = first_screen(ed, path, a)
            if ed.name == "vok":
                base_t, base_m = t, m
            rows.append((size, ed.name, t, m, mb))
            ts = f"{t:7.0f} ms" if t else "  never  "
            ms = f"{m / 2**20:7.1f} MiB = {m / os.path.getsize(path):5.2f}x file" if m else ""
            print(f"first screen {size:>4} ({mb:6.1f} MB) {ed.name:6s} {ts} {ratio(t, base_t)}   "
                  f"peak {ms} {ratio(m, base_m)}", flush=True)

    short = [s for s in ("100", "10", "1") if s in sizes]
    if short:
        size = short[0]
        path = workload(size)
        base = None
        print(f"\nkeys on the {size} MB file (load average {os.getloadavg()[0]:.2f})")
        for ed in eds:
            r = keys(ed, size, a)
            if ed.name == "vok":
                base = r
            for name in ("Down", "Page Down", "jump to the end", "letter", "find letters"):
                if name in r:
                    wall = [t for t, _, _ in r[name]]
                    cpu = sorted(c for _, _, c in r[name] if c is not None)
                    cpus = f"; processor p50 {statistics.median(cpu):5.2f} max {cpu[-1]:6.2f}" if cpu else ""
                    print(f"  {ed.name:6s} {name:16s} {summary(wall)}{cpus}")
            if "find" in r:
                f = r["find"]
                print(f"  {ed.name:6s} find '{WORD}' last letter to match: "
                      f"{f:7.0f} ms {ratio(f, base and base.get('find'))} "
                      f"(processor {r['find cpu']:.0f} ms)" if f else
                      f"  {ed.name:6s} find: the match never showed")
                fp = r["find peak"]
                print(f"  {ed.name:6s} peak memory after find: {fp / 2**20:.0f} MiB = "
                      f"{fp / os.path.getsize(path):.2f}x file")
            if r.get("bytes per letter") is not None:
                print(f"  {ed.name:6s} bytes per typed letter: {r['bytes per letter']} "
                      f"{ratio(r['bytes per letter'], base and base.get('bytes per letter'))}",
                      flush=True)

    if a.save:
        path = workload(a.save)
        print(f"\nsave after one typed letter, {os.path.getsize(path) / 1e6:.1f} MB file "
              f"(load average {os.getloadavg()[0]:.2f})")
        base = None
        for ed in eds:
            r = save(ed, a.save, a)
            if r is None:
                print(f"  {ed.name:6s} not measured (its way of saving is not known here)")
                continue
            if not r:
                print(f"  {ed.name:6s} never said it was done")
                continue
            if ed.name == "vok":
                base = r
            print(f"  {ed.name:6s} {r['time']:7.0f} ms {ratio(r['time'], base and base['time'])}   "
                  f"processor {r['cpu']:6.0f} ms   peak {r['peak'] / 2**20:6.1f} MiB = "
                  f"{r['peak'] / os.path.getsize(path):.2f}x file", flush=True)

    vok = [e for e in eds if e.name == "vok"]
    if vok and a.tree:
        r = quick_open(vok[0], a)
        print(f"\nquick open in a folder of {a.tree:,} files (vok only; load average {os.getloadavg()[0]:.2f})")
        if r.get("prompt") is not None:
            print(f"  Ctrl+O to the prompt on screen: {r['prompt']:.0f} ms")
            wall = [t for t, _, _ in r["letters"]]
            print(f"  letters typed, {r['during']} of {len(wall)} while the walk ran: {summary(wall)}")
            print("  walk done after " + (f"{r['walk']:.1f} s" if r["walk"] else "more than 120 s") +
                  f"; peak memory {r['peak'] / 2**20:.1f} MiB")
            wall = [t for t, _, _ in r["again"]]
            print(f"  second opening, letters typed, {r['again during']} of {len(wall)} while the walk "
                  f"renewed the list ({'listed' if r['again listed'] else 'nothing listed'}): "
                  f"{summary(wall)}; peak memory {r['again peak'] / 2**20:.1f} MiB")
            esc = r["esc"][0]
            print("  Esc during a third walk: " + (f"{esc:.1f} ms" if esc is not None else "no frame") +
                  f"; processor in the 0.5 s after it: {r['after esc cpu']:.1f} ms")


if __name__ == "__main__":
    main()

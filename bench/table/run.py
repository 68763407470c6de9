#!/usr/bin/env python3
"""Whole-program timings of the table view on a 1,000,000-row, 60 MB CSV.

Runs the real binary in a pseudo-terminal (private HOME, fresh workspace; the
pseudo-terminal helpers are those of bench/vok/run.py) and measures:
  * the file load: the first screen of the file opened as text (the table
    setting off), against `wc -l` on the same file;
  * open-to-first-table-frame: the first frame that shows the table's rule
    with the setting "openCsvTable" on; and the same after Ctrl+K on a tab
    opened as text (the parse alone);
  * peak memory (VmHWM) with the table shown, against the file size;
  * key-to-frame latency of Down, Right, Page Down and the jumps to the last
    record and back (Ctrl+Shift+Down / Ctrl+Shift+Up) on that file, next to
    Down on a 10-row CSV.

Usage: bench/table/run.py [--vok build/default/src/vok/vok] [--file PATH]
                          [--keys 200] [--rounds 5] [--cols 120] [--rows 40]
The file is generated once (default /tmp/vok-bench-table.csv).
"""

import importlib.util
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
_spec = importlib.util.spec_from_file_location("vokbench", os.path.join(ROOT, "bench/vok/run.py"))
vokbench = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(vokbench)
Program, summary = vokbench.Program, vokbench.summary

ROWS = 1_000_000
HEADER = "order_id,placed,customer,city,amount,status,note"
RULE = "─┼─"
DOWN, RIGHT, PAGE_DOWN = b"\x1b[B", b"\x1b[C", b"\x1b[6~"
DOC_END, DOC_START = b"\x1b[1;6B", b"\x1b[1;6A"
CTRL_K = b"\x0b"


def generate(path, rows):
    names = ["Alice Moreau", "Bob Lindqvist", "Chandra Rao", "Dmitri Ivanov", "Eve Okafor",
             "Fatima Haddad", "Gus Novak", "Hana Sato"]
    cities = ["Lisbon", "Osaka", "Lagos", "Quito", "Oslo", "Perth", "Tromsø"]
    status = ["paid", "shipped", "returned", "open"]
    notes = ["", "gift wrap", "\"late, resent\"", "call first", ""]
    rng = random.Random(15)
    tmp = path + ".part"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(HEADER + "\n")
        for i in range(1, rows):
            f.write(f"{i},2024-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d},"
                    f"{rng.choice(names)},{rng.choice(cities)},{rng.randint(0, 99999)}."
                    f"{rng.randint(0, 99):02d},{rng.choice(status)},{rng.choice(notes)}\n")
    os.replace(tmp, path)


def timed(run, rounds):
    """Medians of the (wall, CPU) pairs of `rounds` runs."""
    samples = [run() for _ in range(rounds)]
    ok = [x for x in samples if x[0] is not None]
    return tuple(statistics.median(x[i] for x in ok) for i in range(2)) if ok else (0, 0)


def wc_ms(path):
    """(wall, CPU) ms of `wc -l`."""
    t0 = time.perf_counter()
    proc = subprocess.Popen(["wc", "-l", path], stdout=subprocess.DEVNULL)
    _, _, usage = os.wait4(proc.pid, 0)
    return (time.perf_counter() - t0) * 1000, (usage.ru_utime + usage.ru_stime) * 1000


def cpu_ms(pid):
    """CPU time (user + system) the process has used, in ms."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def first_frame(a, path, text, settings, toggle=False):
    """(wall, CPU) ms from the start (or from Ctrl+K) to the first frame
    showing `text`, and the peak memory."""
    p = Program(a.vok, [path], a.cols, a.rows, settings)
    t = p.wait_text(text if not toggle else HEADER.split(",")[0])
    cpu = cpu_ms(p.pid)
    start, cpu0 = p.started, 0
    if toggle and t is not None:
        p.drain(0.2)
        start, cpu0 = time.perf_counter(), cpu_ms(p.pid)
        os.write(p.fd, CTRL_K)
        t = p.wait_text(RULE)
        cpu = cpu_ms(p.pid)
    p.drain(0.1)
    peak = p.peak_rss()
    p.quit()
    return (None, None, peak) if t is None else ((t - start) * 1000, cpu - cpu0, peak)


def keys(a, path, n):
    p = Program(a.vok, [path], a.cols, a.rows, {"openCsvTable": True})
    if p.wait_text(RULE) is None:
        print(f"{path}: the table never showed", file=sys.stderr)
    p.drain(0.3)
    out = {"Down": [p.key(DOWN) for _ in range(n)]}
    out["Right"] = [p.key(RIGHT) for _ in range(n)]
    out["Page Down"] = [p.key(PAGE_DOWN) for _ in range(n)]
    out["last record and back"] = [p.key(DOC_END if i % 2 == 0 else DOC_START) for i in range(n)]
    peak = p.peak_rss()
    p.quit()
    return out, peak


def main():
    a = vokbench.arguments("/tmp/vok-bench-table.csv", lambda path: generate(path, ROWS))
    size = os.path.getsize(a.file)
    print(f"file: {a.file}, {size / 1e6:.1f} MB, {ROWS} rows; screen {a.cols} x {a.rows}")

    # Wall times grow with whatever else the machine runs; CPU times (the
    # program's own, from /proc) do not, so both are shown.
    wc = timed(lambda: wc_ms(a.file), a.rounds)
    load = timed(lambda: first_frame(a, a.file, HEADER.split(",")[0], {})[:2], a.rounds)
    peaks = []

    def table_open():
        wall, cpu, peak = first_frame(a, a.file, RULE, {"openCsvTable": True})
        peaks.append(peak)
        return wall, cpu

    opened = timed(table_open, a.rounds)
    toggled = timed(lambda: first_frame(a, a.file, RULE, {}, toggle=True)[:2], a.rounds)
    for i, unit in ((0, "wall"), (1, "CPU")):
        print(f"[{unit}] wc -l: {wc[i]:.0f} ms; file load (first screen as text): {load[i]:.0f} ms; "
              f"open to first table frame: {opened[i]:.0f} ms (= load + {opened[i] - load[i]:.0f} ms; "
              f"aim: under 2 x wc + load = {2 * wc[i] + load[i]:.0f} ms); "
              f"Ctrl+K on the loaded tab: {toggled[i]:.0f} ms")
    print(f"peak memory with the table shown: {max(peaks) / 1e6:.0f} MB = "
          f"{max(peaks) / size:.2f}x the file (aim: under 2.5x)")

    big, peak = keys(a, a.file, a.keys)
    for name, s in big.items():
        print(f"key {name:22s} {summary(s)}")
    with tempfile.NamedTemporaryFile("w", suffix=".csv", delete=False) as small:
        generate(small.name, 10)
    try:
        tiny, _ = keys(a, small.name, a.keys)
        print(f"key {'Down (10-row file)':22s} {summary(tiny['Down'])}")
    finally:
        os.unlink(small.name)
    print(f"peak memory after the keys: {peak / 1e6:.0f} MB = {peak / size:.2f}x the file")


if __name__ == "__main__":
    main()

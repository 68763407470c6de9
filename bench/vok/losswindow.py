#!/usr/bin/env python3
"""How much typed text a kill -9 can take: the loss window of the session file.

Runs the real binary in a pseudo-terminal (private configuration folder,
fresh workspace) and types into it as a person does: keys one by one, in
bursts of 1-20 keys 15-40 ms apart, with pauses of 10-200 ms between bursts.
At a random moment the program is killed with SIGKILL; the session file,
which is what the next start restores, is then compared with what was typed.

The loss window of a trial is the time from the first typed key missing in
the session file to the kill (0 when nothing was missing): how far the saved
text lagged the typing at the moment of the kill. Scenarios:

  small  an untitled tab in an empty workspace
  big    the 100 MB file of run.py, typed into at its start (a dirty 100 MB
         buffer: every session write carries the whole text)
  two    two copies in two folders sharing one configuration folder, typing
         at once and killed together (both share the session file)

For each: the loss window (p50, p90, max), keys lost, the key-to-frame
latency while typing (write of a key to the first byte of the answer), and
the peak memory of the program.

Usage: bench/vok/losswindow.py [--vok build/default/src/vok/vok]
                               [--trials 30] [--big-trials 8] [--file PATH]
                               [--only small,big,two] [--seed N]
"""

import argparse
import json
import os
import pty
import random
import select
import shutil
import signal
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run import ANSI, FIRST_WORD, generate  # noqa: E402

CTRL_T = b"\x14"


class Editor:
    """One running copy of the program in `work`, with `config` as its configuration folder."""

    def __init__(self, vok, work, config, args=(), cols=100, rows=30):
        env = {"HOME": config, "XDG_CONFIG_HOME": config,
               "XDG_DATA_HOME": os.path.join(config, "data"),
               "TERM": "xterm-256color", "LANG": "C.UTF-8",
               "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        self.work = work
        pid, fd = pty.fork()
        if pid == 0:
            import fcntl
            import struct
            import termios
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
            os.chdir(work)
            os.execve(vok, [vok] + list(args), env)
        self.pid, self.fd = pid, fd
        self.out = bytearray()
        self.typed = ""
        self.sent_at = []      # send time of each typed key
        self.pending = None    # send time of a key whose frame has not come yet
        self.latency = []
        self.next_key = 0.0
        self.burst_left = 0

    def read_ready(self):
        try:
            data = os.read(self.fd, 1 << 20)
        except OSError:
            return
        now = time.perf_counter()
        if self.pending is not None:
            self.latency.append((now - self.pending) * 1000)
            self.pending = None
        self.out += data

    def wait_text(self, text, timeout=60.0):
        end = time.perf_counter() + timeout
        while time.perf_counter() < end:
            r, _, _ = select.select([self.fd], [], [], 0.05)
            if r:
                self.read_ready()
                if text.encode() in ANSI.sub(b"", bytes(self.out[-200000:])):
                    return True
        return False

    def settle(self, quiet=0.2):
        while select.select([self.fd], [], [], quiet)[0]:
            self.read_ready()

    def type_due(self, now, rng, alphabet):
        """Types the next key when it is due; plans the one after."""
        if now < self.next_key:
            return
        c = alphabet[len(self.typed) % len(alphabet)]
        os.write(self.fd, c.encode())
        self.typed += c
        self.sent_at.append(now)
        if self.pending is None:
            self.pending = now
        if self.burst_left <= 0:
            self.burst_left = rng.randint(1, 20)
        self.burst_left -= 1
        gap = rng.uniform(0.015, 0.040) if self.burst_left > 0 else rng.uniform(0.010, 0.200)
        self.next_key = now + gap

    def peak_rss(self):
        try:
            with open(f"/proc/{self.pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1]) * 1024
        except OSError:
            pass
        return 0

    def kill(self):
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def saved_text(config, work, filename=None):
    """The text the next start in `work` restores for its first (or the named) tab."""
    path = os.path.join(config, "vok", "session.json")
    try:
        with open(path, "rb") as f:
            data = json.loads(f.read())
    except (OSError, ValueError):
        return None
    tabs = data.get("workspaces", {}).get(work, {}).get("tabs", [])
    for tab in tabs:
        if filename is None or tab.get("filename") == filename:
            return tab.get("content")
    return None


def trial(vok, rng, copies, big_file=None):
    """One kill at a random moment; per copy: (loss window ms, keys lost, latencies, peak)."""
    config = tempfile.mkdtemp(prefix="vok-loss-config-")
    works = [tempfile.mkdtemp(prefix="vok-loss-work-") for _ in range(copies)]
    try:
        editors = []
        for w in works:
            if big_file:
                e = Editor(vok, w, config, [big_file])
                if not e.wait_text(FIRST_WORD):
                    raise RuntimeError("the 100 MB file never showed")
            else:
                e = Editor(vok, w, config)
                if not e.wait_text("VOK is Vokapad"):
                    raise RuntimeError("the program never drew")
                os.write(e.fd, CTRL_T)
            e.settle()
            editors.append(e)
        start = time.perf_counter()
        kill_at = start + (rng.uniform(2.0, 8.0) if big_file else rng.uniform(0.8, 3.0))
        for e in editors:
            e.next_key = start
        alphabet = "abcdefghijklmnopqrstuvwxyz"
        while True:
            now = time.perf_counter()
            if now >= kill_at:
                break
            for e in editors:
                e.type_due(now, rng, alphabet)
            wake = min([kill_at] + [e.next_key for e in editors])
            timeout = max(0.0, wake - time.perf_counter())
            ready, _, _ = select.select([e.fd for e in editors], [], [], timeout)
            for e in editors:
                if e.fd in ready:
                    e.read_ready()
        peaks = [e.peak_rss() for e in editors]
        killed = time.perf_counter()
        for e in editors:
            e.kill()
        results = []
        original = None
        if big_file:
            with open(big_file, "r", encoding="utf-8") as f:
                original = f.read()
        for e, peak in zip(editors, peaks):
            text = saved_text(config, e.work, big_file)
            if text is None:
                text = "" if not big_file else original
            if big_file:
                kept = len(text) - len(original)
                if kept < 0 or text[kept:kept + 1000] != original[:1000]:
                    raise RuntimeError("the restored 100 MB text is not the file with typing before it")
                text = text[:kept]
            if not e.typed.startswith(text):
                raise RuntimeError(f"restored text is not what was typed: {text[-20:]!r}")
            lost = len(e.typed) - len(text)
            window = (killed - e.sent_at[len(text)]) * 1000 if lost else 0.0
            results.append((window, lost, e.latency, peak))
        return results
    finally:
        shutil.rmtree(config, ignore_errors=True)
        for w in works:
            shutil.rmtree(w, ignore_errors=True)


def pct(values, p):
    s = sorted(values)
    return s[min(len(s) - 1, int(round(p * (len(s) - 1))))]


def report(name, results):
    windows = [r[0] for r in results]
    lost = [r[1] for r in results]
    latency = [x for r in results for x in r[2]]
    peak = max(r[3] for r in results)
    print(f"{name}: {len(results)} kills")
    print(f"  loss window  p50 {statistics.median(windows):6.0f} ms  p90 {pct(windows, 0.9):6.0f} ms"
          f"  max {max(windows):6.0f} ms;  keys lost p50 {statistics.median(lost):.0f}  max {max(lost)}")
    if latency:
        print(f"  key to frame while typing  p50 {statistics.median(latency):6.2f} ms"
              f"  p95 {pct(latency, 0.95):6.2f} ms  max {max(latency):6.2f} ms  (n={len(latency)})")
    print(f"  peak memory {peak / 1e6:.0f} MB")


def main():
    ap = argparse.ArgumentParser()
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument("--vok", default=os.path.join(root, "build/default/src/vok/vok"))
    ap.add_argument("--file", default="/tmp/vok-bench-100mb.txt")
    ap.add_argument("--trials", type=int, default=30)
    ap.add_argument("--big-trials", type=int, default=8)
    ap.add_argument("--only", default="small,big,two")
    ap.add_argument("--seed", type=int, default=None)
    a = ap.parse_args()
    rng = random.Random(a.seed)
    only = set(a.only.split(","))
    if "small" in only:
        report("small file (untitled tab)", [r for _ in range(a.trials) for r in trial(a.vok, rng, 1)])
    if "two" in only:
        report("two copies in two folders, one session file",
               [r for _ in range(a.trials) for r in trial(a.vok, rng, 2)])
    if "big" in only:
        if not os.path.exists(a.file):
            print(f"generating {a.file} …", file=sys.stderr)
            generate(a.file)
        report(f"100 MB file ({os.path.getsize(a.file) / 1e6:.0f} MB, typed at its start)",
               [r for _ in range(a.big_trials) for r in trial(a.vok, rng, 1, a.file)])


if __name__ == "__main__":
    main()

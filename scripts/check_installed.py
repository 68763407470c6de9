#!/usr/bin/env python3
"""Checks an installed vok as a user meets it: usage: check_installed.py [--no-man] VOK [VERSION]

Runs the program in a pseudo-terminal with a private home: it must start on
a file, show its text, take a typed letter, save it with Ctrl+S and quit with
Ctrl+Q, leaving the terminal restored and the file changed. Then `man vok`
must find the page, `--version` must print VERSION (the package's version,
"X+Y" for "X (build Y)"), and `--convert` must reach the converter program.
Prints what failed and exits 1 on the first failure.
"""
import os
import pty
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

ALT_SCREEN_ON = b"\033[?1049h"
ALT_SCREEN_OFF = b"\033[?1049l"


def fail(message, output=b""):
    print("installed vok: " + message, file=sys.stderr)
    if output:
        tail = output[-2000:].decode("utf-8", "replace")
        print("last output: " + repr(tail), file=sys.stderr)
    sys.exit(1)


class Terminal:
    def __init__(self, argv, cwd, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.chdir(cwd)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        self.out = b""
        self.status = None

    def read_until(self, predicate, timeout):
        deadline = time.monotonic() + timeout
        while not predicate(self.out):
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                continue
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:  # the program ended and the terminal hung up
                chunk = b""
            if not chunk:
                return predicate(self.out)
            self.out += chunk
        return True

    def send(self, data):
        os.write(self.fd, data)

    def wait(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
                return self.status
            self.read_until(lambda _: False, 0.05)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        return None


def edit_and_quit(vok):
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.mkdir(work)
        path = os.path.join(work, "notes.txt")
        with open(path, "w") as f:
            f.write("installed and running\n")
        env = {"HOME": home, "TERM": "xterm-256color", "PATH": os.environ.get("PATH", ""),
               "XDG_CONFIG_HOME": os.path.join(home, ".config"),
               "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
               "LANG": "C.UTF-8", "COLUMNS": "100", "LINES": "30"}
        term = Terminal([vok, "notes.txt"], work, env)
        if not term.read_until(lambda o: ALT_SCREEN_ON in o and b"installed and running" in o, 20):
            fail("the file's text never appeared on the screen", term.out)
        # The first frame is drawn after raw mode is on, so keys typed now arrive.
        term.send(b"x")
        term.send(b"\x13")  # Ctrl+S
        if not term.read_until(lambda o: b"Saved" in o, 10):
            fail("Ctrl+S did not report a save", term.out)
        term.send(b"\x11")  # Ctrl+Q
        status = term.wait(10)
        if status != 0:
            fail("Ctrl+Q ended with status %r" % status, term.out)
        if not term.out.rstrip().endswith(ALT_SCREEN_OFF):
            fail("the terminal was not restored at exit", term.out)
        with open(path) as f:
            if f.read() != "xinstalled and running\n":
                fail("the saved file does not hold the typed letter")
        settings = os.path.join(home, ".config", "vok", "settings.json")
        if not os.path.exists(settings):
            fail("no settings file was created at " + settings)


def check_version(vok, expected):
    out = subprocess.run([vok, "--version"], capture_output=True, text=True, check=False)
    m = re.fullmatch(r"vok (\S+) \(build (\S+)\)\n", out.stdout)
    if out.returncode != 0 or not m:
        fail("--version printed %r" % out.stdout)
    printed = m.group(1) + "+" + m.group(2)
    if expected and printed != expected:
        fail("--version says %s but the package is %s" % (printed, expected))


def check_manual():
    out = subprocess.run(["man", "vok"], capture_output=True, text=True, check=False,
                         env=dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat"))
    if out.returncode != 0 or "full-screen text editor" not in out.stdout:
        fail("`man vok` did not show the page: " + out.stderr.strip())


def check_converter(vok):
    # An unknown format is refused by the converter program itself (status 12),
    # which proves the editor found it beside its own executable.
    out = subprocess.run([vok, "--convert", "nosuch"], stdin=subprocess.DEVNULL,
                         capture_output=True, text=True, check=False, timeout=30)
    if out.returncode != 12 or "no converter for nosuch" not in out.stderr:
        fail("--convert ended with %d: %s" % (out.returncode, out.stderr.strip()))


def main():
    args = sys.argv[1:]
    read_manual = "--no-man" not in args
    args = [a for a in args if a != "--no-man"]
    if len(args) not in (1, 2):
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        return 2
    vok = args[0]
    check_version(vok, args[1] if len(args) == 2 else "")
    check_converter(vok)
    if read_manual:
        check_manual()
    edit_and_quit(vok)
    print("installed vok: starts, opens, saves and quits; man page and converter found")
    return 0


if __name__ == "__main__":
    sys.exit(main())

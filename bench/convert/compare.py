#!/usr/bin/env python3
"""Times the conversion commands in alternating rounds (see run.sh)."""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time

vok, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
baseline = sys.argv[4] if len(sys.argv) > 4 else None
commands = {
    "vok --convert .docx": ([vok, "--convert", ".docx"], os.path.join(work, "frame.docx"), {}),
    "vok --convert .pdf": ([vok, "--convert", ".pdf"], os.path.join(work, "frame.pdf"), {}),
}
if baseline:
    commands["baseline --convert .docx"] = ([baseline, "--convert", ".docx"], os.path.join(work, "frame.docx"), {})
    commands["baseline --convert .pdf"] = ([baseline, "--convert", ".pdf"], os.path.join(work, "frame.pdf"), {})
if shutil.which("pandoc"):
    commands["pandoc -t markdown"] = (["pandoc", "-t", "markdown", os.path.join(work, "doc.docx")], None, None)
if shutil.which("pdftotext"):
    commands["pdftotext"] = (["pdftotext", os.path.join(work, "doc.pdf"), "-"], None, None)


def run_once(argv, stdin_path, env):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    with open(stdin_path or os.devnull, "rb") as stdin:
        out = subprocess.run(argv, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if out.returncode != 0 or len(out.stdout) < 1000:
        sys.exit("%s failed (exit %d, %d bytes)" % (argv[0], out.returncode, len(out.stdout)))
    return wall * 1000, cpu * 1000


walls = {name: [] for name in commands}
cpus = {name: [] for name in commands}
for _ in range(rounds):
    for name, (argv, stdin_path, env) in commands.items():
        w, c = run_once(argv, stdin_path, env)
        walls[name].append(w)
        cpus[name].append(c)

med = {name: (statistics.median(walls[name]), statistics.median(cpus[name])) for name in commands}
for name in commands:
    print("%-26s wall %8.1f ms   cpu %8.1f ms" % (name, med[name][0], med[name][1]))
pairs = [("vok --convert .docx", "pandoc -t markdown"), ("vok --convert .pdf", "pdftotext")]
if baseline:
    pairs += [("baseline --convert .pdf", "pdftotext"), ("vok --convert .docx", "baseline --convert .docx"),
              ("vok --convert .pdf", "baseline --convert .pdf")]
for ours, theirs in pairs:
    if theirs in med:
        print("%s / %s: wall %.3f, cpu %.3f" % (ours, theirs, med[ours][0] / med[theirs][0], med[ours][1] / med[theirs][1]))
    else:
        print("%s not installed; comparison skipped" % theirs)

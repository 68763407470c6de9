#!/usr/bin/env bash
# Times our JPEG text-art rendering against an external converter on one file.
#
#   bench/imageascii/compare_external.sh [runs]
#
# Builds bench_imageascii (default preset), writes the 4000 × 3000 test JPEG,
# runs the Google Benchmark on it, then runs `jp2a --width=120` on the same
# file `runs` times (default 20) and prints both mean CPU times and their ratio. jp2a
# is only needed for this comparison (apt-get install jp2a); its time includes
# process start-up and reading the file, which is small next to the decode.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs="${1:-20}"
command -v jp2a >/dev/null || { echo "jp2a is not installed (apt-get install jp2a)" >&2; exit 1; }
scripts/build.sh default bench_imageascii >/dev/null
bench=build/default/bench/imageascii/bench_imageascii
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bench" --write-jpeg="$work/photo.jpg"
"$bench" --jpeg="$work/photo.jpg" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$work/ours.json"
# CPU time (user + system) rather than wall time, so the figures hold up on a
# machine shared with other work.
ours_ms=$(python3 -c 'import json,sys
d=json.load(open(sys.argv[1]))
m=[b for b in d["benchmarks"] if b.get("aggregate_name")=="mean"][0]
scale={"ns":1e-6,"us":1e-3,"ms":1.0,"s":1e3}[m["time_unit"]]
print("%.2f" % (m["cpu_time"]*scale))' "$work/ours.json")
jp2a --width=120 "$work/photo.jpg" >/dev/null  # warm the page cache
theirs_ms=$(python3 -c 'import resource,subprocess,sys
path,runs=sys.argv[1],int(sys.argv[2])
for _ in range(runs):
    subprocess.run(["jp2a","--width=120",path],stdout=subprocess.DEVNULL,check=True)
r=resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.2f" % ((r.ru_utime+r.ru_stime)*1000/runs))' "$work/photo.jpg" "$runs")
size=$(stat -c %s "$work/photo.jpg")
echo "file: 4000x3000 JPEG, $size bytes"
echo "vok imageascii::Render width 120: ${ours_ms} ms CPU (mean of 5 repetitions)"
echo "jp2a --width=120:                 ${theirs_ms} ms CPU (mean of $runs runs, process start included)"
python3 -c "print('ratio vok/jp2a: %.2f' % ($ours_ms / $theirs_ms))"

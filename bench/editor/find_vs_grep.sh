#!/usr/bin/env bash
# Times FindMatches over the generated 100 MB log against `grep -c -i` on the
# same file in the same run and prints the ratios of wall and CPU time (the CPU
# ratio is the fair one on a loaded machine). Usage: find_vs_grep.sh [build dir]
set -euo pipefail
build="${1:-build/default}"
bench="$build/bench/editor/bench_editor"
file="${VOK_BENCH_FILE:-/tmp/vok-editor-bench.log}"
word="Timeout"
json="$("$bench" --benchmark_filter=BM_FindMatchesWholeFile --benchmark_format=json 2>/dev/null)"
read -r ours_wall ours_cpu < <(printf '%s' "$json" |
  python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print(b["real_time"], b["cpu_time"])')
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
# Not /dev/null: grep stops at the first match when its output is discarded.
best_wall=""
best_cpu=""
for _ in 1 2 3 4 5; do
  read -r wall cpu < <({ /usr/bin/time -f '%e %U %S' grep -c -i "$word" "$file" >"$out"; } 2>&1 |
    awk '{printf "%.0f %.0f\n", $1 * 1000, ($2 + $3) * 1000}')
  if [ -z "$best_wall" ] || [ "$wall" -lt "$best_wall" ]; then best_wall=$wall; fi
  if [ -z "$best_cpu" ] || [ "$cpu" -lt "$best_cpu" ]; then best_cpu=$cpu; fi
done
python3 - "$ours_wall" "$ours_cpu" "$best_wall" "$best_cpu" <<'PY'
import sys
ow, oc, gw, gc = (float(x) for x in sys.argv[1:])
print(f"FindMatches wall {ow:.0f} ms, cpu {oc:.0f} ms; grep -c -i wall {gw:.0f} ms, cpu {gc:.0f} ms; "
      f"ratio wall {ow / max(gw, 1):.2f}, cpu {oc / max(gc, 1):.2f}")
PY

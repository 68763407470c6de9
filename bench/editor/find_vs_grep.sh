#!/usr/bin/env bash
# Times FindMatches over the generated 100 MB log against `grep -c -i` on the
# same file in the same run and prints the ratio. Usage: find_vs_grep.sh [build dir]
set -euo pipefail
build="${1:-build/default}"
bench="$build/bench/editor/bench_editor"
file="${VOK_BENCH_FILE:-/tmp/vok-editor-bench.log}"
word="Timeout"
json="$("$bench" --benchmark_filter=BM_FindMatchesWholeFile --benchmark_format=json 2>/dev/null)"
ours="$(printf '%s' "$json" | python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print(b["real_time"])')"
best=""
for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  grep -c -i "$word" "$file" >/dev/null
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
done
python3 -c "print(f'FindMatches {float($ours):.1f} ms, grep -c -i {int($best)} ms, ratio {float($ours)/max(int($best),1):.2f}')"

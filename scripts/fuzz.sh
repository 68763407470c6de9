#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs each one for a fixed time, two at a time.
#
#   scripts/fuzz.sh [-t SECONDS] [-j PARALLEL] [-o LOGDIR] [-n] [TARGET...]
#
#   -t  seconds per target (default 20)
#   -j  targets run at once (default 2)
#   -o  where logs and new corpus entries go (default build/fuzz/runs)
#   -n  run at the lowest CPU priority (for long runs on a shared machine)
#
# Every target in fuzz/targets.txt runs unless targets are named. The seed
# corpus in fuzz/corpus/<target> is read, never written: new inputs go to the
# run folder, crash inputs to <run folder>/<target>/artifacts. The exit status
# is 1 when a target found a fault or could not run.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

seconds=20
parallel=2
out="$root/build/fuzz/runs"
niceness=0
while getopts "t:j:o:n" opt; do
  case "$opt" in
    t) seconds="$OPTARG" ;;
    j) parallel="$OPTARG" ;;
    o) out="$OPTARG" ;;
    n) niceness=19 ;;
    *) sed -n '2,16p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

declare -A options=()
order=()
while read -r name rest; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  options[$name]="$rest"
  order+=("$name")
done < fuzz/targets.txt
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${order[@]}")
for t in "${targets[@]}"; do
  if [ -z "${options[$t]+set}" ]; then
    echo "unknown fuzz target: $t (see fuzz/targets.txt)" >&2
    exit 2
  fi
done

echo "=== fuzz build ==="
if ! scripts/build.sh fuzz; then
  echo "fuzz: build failed" >&2
  exit 1
fi

# The settings and session targets write a file per input: keep that in memory.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

mkdir -p "$out"

# Runs one target; its log ends with libFuzzer's final statistics and a
# "cpu" line with the user and system seconds it used.
run_one() {
  local t="$1" dir="$out/$1"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  local -a flags
  read -r -a flags <<< "${options[$t]//@/$root/fuzz/}"
  local log="$dir/fuzz.log"
  local TIMEFORMAT="cpu %U %S"
  {
    echo "target $t, $seconds s, started $(date -u +%FT%TZ)"
    time nice -n "$niceness" "$root/build/fuzz/fuzz/fuzz_$t" \
      -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
      "${flags[@]}" "$dir/corpus" "$root/fuzz/corpus/$t"
    echo "exit $?"
  } > "$log" 2>&1
}

summary() {
  local t="$1" log="$out/$1/fuzz.log"
  local execs cov ft cpu status
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)"
  ft="$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)"
  cpu="$(awk '/^cpu /{printf "%.0f", $2 + $3}' "$log" | tail -1)"
  status="$(sed -n 's/^exit //p' "$log" | tail -1)"
  printf '%-10s exit %-3s cpu %5ss  execs %10s  cov %6s  ft %7s\n' \
    "$t" "${status:-?}" "${cpu:-?}" "${execs:-?}" "${cov:-?}" "${ft:-?}"
  if [ "${status:-1}" != "0" ]; then
    grep -E 'ERROR: |property violated|SUMMARY: |Test unit written to|runtime error' "$log" | head -8 | sed 's/^/    /'
    return 1
  fi
}

echo "=== fuzzing ${#targets[@]} targets, $seconds s each, $parallel at a time ==="
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
  run_one "$t" &
  running=$((running + 1))
done
wait

status=0
for t in "${targets[@]}"; do
  summary "$t" || status=1
done
[ "$status" -ne 0 ] && echo "fuzz: faults found; logs and inputs under $out" >&2
exit $status

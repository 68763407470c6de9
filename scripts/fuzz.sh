#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs each one for a fixed time, two at a time.
#
#   scripts/fuzz.sh [-t SECONDS | -c CPU_SECONDS] [-j PARALLEL] [-o LOGDIR] [-n] [-m] [TARGET...]
#
#   -t  seconds per target (default 20)
#   -c  run each target until it has used this much processor time instead
#       (a long run on a shared machine, where wall time says little)
#   -j  targets run at once (default 2)
#   -o  where logs and new corpus entries go (default build/fuzz/runs)
#   -n  run at the lowest CPU priority (for long runs on a shared machine)
#   -m  merge what each target without a fault found into fuzz/corpus
#       (see fuzz/README.md)
#
# Every target in fuzz/targets.txt runs unless targets are named. Without -m
# the corpus in fuzz/corpus/<target> is read, never written: new inputs go to
# the run folder, crash inputs to <run folder>/<target>/artifacts. The exit
# status is 1 when a target found a fault or could not run.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

seconds=20
parallel=2
out="$root/build/fuzz/runs"
niceness=0
cpu_budget=0
merge=0
# What one target's committed corpus may weigh: enough for thousands of small
# inputs, little enough that the repository stays quick to clone.
corpus_cap_kib=256
while getopts "t:c:j:o:nm" opt; do
  case "$opt" in
    t) seconds="$OPTARG" ;;
    c) cpu_budget="$OPTARG" ;;
    m) merge=1 ;;
    j) parallel="$OPTARG" ;;
    o) out="$OPTARG" ;;
    n) niceness=19 ;;
    *) sed -n '2,21p' "$0" >&2; exit 2 ;;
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
  local limit="$seconds" what="$seconds s"
  if [ "$cpu_budget" -gt 0 ]; then
    limit=$((cpu_budget * 50))
    what="$cpu_budget s of processor time"
  fi
  {
    echo "target $t, $what, started $(date -u +%FT%TZ)"
    time {
      nice -n "$niceness" "$root/build/fuzz/fuzz/fuzz_$t" \
        -max_total_time="$limit" -print_final_stats=1 \
        -artifact_prefix="$dir/artifacts/" "${flags[@]}" "$dir/corpus" "$root/fuzz/corpus/$t" &
      local pid=$!
      rm -f "$dir/budget-reached"
      [ "$cpu_budget" -gt 0 ] && watch_cpu "$pid" "$cpu_budget" "$dir/budget-reached" &
      wait "$pid"
      local code=$?
      # libFuzzer ends an interrupted run with 72, after its final statistics.
      [ "$code" -eq 72 ] && [ -e "$dir/budget-reached" ] && code=0
      echo "exit $code"
    }
  } > "$log" 2>&1
}

# Interrupts a fuzzer once it has used the given processor seconds, leaving a
# mark so the interruption counts as the end of its time.
watch_cpu() {
  local pid="$1" budget="$2" mark="$3" tick used
  tick="$(getconf CLK_TCK)"
  while [ -r "/proc/$pid/stat" ]; do
    # Fields 14 and 15 after the command name: user and system ticks.
    used="$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | awk -v t="$tick" '{print int(($12 + $13) / t)}')"
    if [ -n "$used" ] && [ "$used" -ge "$budget" ]; then
      touch "$mark"
      kill -INT "$pid" 2>/dev/null
      return
    fi
    sleep 5
  done
}

# Folds the run's new inputs into fuzz/corpus/<target>, minimised by
# libFuzzer's merge: the named seeds stay as they are; the numbered entries
# (named by their content's hash) are replaced by the smallest set that keeps
# every feature the seeds, the old entries and the run reached. The largest
# entries go first if the set would pass the target's size cap.
merge_one() {
  local t="$1" dir="$out/$1" cap_kib="$2"
  local corpus="$root/fuzz/corpus/$t" fresh="$dir/merged" old="$dir/old-entries"
  local -a flags
  read -r -a flags <<< "${options[$t]//@/$root/fuzz/}"
  rm -rf "$fresh" "$old"
  mkdir -p "$fresh" "$old"
  local f name
  for f in "$corpus"/*; do
    [ -f "$f" ] || continue
    name="$(basename "$f")"
    if [[ "$name" =~ ^[0-9a-f]{40}$ ]]; then cp "$f" "$old/"; else cp "$f" "$fresh/"; fi
  done
  local named
  named="$(ls "$fresh" | wc -l)"
  if ! "$root/build/fuzz/fuzz/fuzz_$t" -merge=1 "${flags[@]}" "$fresh" "$old" "$dir/corpus" \
      > "$dir/merge.log" 2>&1; then
    echo "$t: merge failed (see $dir/merge.log)" >&2
    return 1
  fi
  local cap=$((cap_kib * 1024)) total
  total="$(find "$fresh" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')"
  while [ "$total" -gt "$cap" ]; do
    local biggest
    biggest="$(find "$fresh" -type f -regextype posix-extended -regex '.*/[0-9a-f]{40}' -printf '%s %p\n' \
      | sort -n | tail -1)"
    [ -z "$biggest" ] && break
    total=$((total - ${biggest%% *}))
    rm -f "${biggest#* }"
  done
  find "$corpus" -maxdepth 1 -type f -regextype posix-extended -regex '.*/[0-9a-f]{40}' -delete
  find "$fresh" -maxdepth 1 -type f -regextype posix-extended -regex '.*/[0-9a-f]{40}' -exec cp {} "$corpus/" \;
  printf '%-10s corpus %4s entries (%s named seeds), %6s bytes\n' \
    "$t" "$(ls "$corpus" | wc -l)" "$named" "$total"
}

summary() {
  local t="$1" log="$out/$1/fuzz.log"
  local execs cov0 cov ft cpu status
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  cov0="$(grep 'INITED' "$log" | grep -o 'cov: [0-9]*' | head -1 | cut -d' ' -f2)"
  cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)"
  ft="$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)"
  cpu="$(awk '/^cpu /{printf "%.0f", $2 + $3}' "$log" | tail -1)"
  status="$(sed -n 's/^exit //p' "$log" | tail -1)"
  printf '%-10s exit %-3s cpu %5ss  execs %10s  cov %6s -> %6s  ft %7s\n' \
    "$t" "${status:-?}" "${cpu:-?}" "${execs:-?}" "${cov0:-?}" "${cov:-?}" "${ft:-?}"
  if [ "${status:-1}" != "0" ]; then
    grep -E 'ERROR: |property violated|SUMMARY: |Test unit written to|runtime error' "$log" | head -8 | sed 's/^/    /'
    return 1
  fi
}

if [ "$cpu_budget" -gt 0 ]; then
  echo "=== fuzzing ${#targets[@]} targets, $cpu_budget s of processor time each, $parallel at a time ==="
else
  echo "=== fuzzing ${#targets[@]} targets, $seconds s each, $parallel at a time ==="
fi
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
passed=()
for t in "${targets[@]}"; do
  if summary "$t"; then passed+=("$t"); else status=1; fi
done
[ "$status" -ne 0 ] && echo "fuzz: faults found; logs and inputs under $out" >&2
# A fault in one target says nothing about the others' finds: those still go in.
if [ "$merge" -eq 1 ] && [ ${#passed[@]} -gt 0 ]; then
  echo "=== merging into fuzz/corpus (cap $corpus_cap_kib KiB per target) ==="
  for t in "${passed[@]}"; do
    merge_one "$t" "$corpus_cap_kib" || status=1
  done
fi
exit $status

#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer build and runs every test in both,
# builds the Debian package from the normal build and checks it installed (scripts/package.sh),
# cross-builds the Windows programs and runs their tests under wine, then
# builds the fuzz targets and runs each for a short time (scripts/fuzz.sh).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/deps.sh || exit 1

jobs="$(nproc 2>/dev/null || echo 2)"
status=0
for preset in default asan; do
  echo "=== $preset build ==="
  if ! scripts/build.sh "$preset"; then
    echo "$preset: build failed" >&2
    status=1
    continue
  fi
  echo "=== $preset tests ==="
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  if ! ctest --preset "$preset" -j "$jobs"; then
    status=1
  fi
  if [ "$preset" = default ]; then
    echo "=== package ==="
    if ! scripts/package.sh default; then
      echo "package: failed" >&2
      status=1
    fi
  fi
done

# The Windows programs, cross-built with the libraries that
# scripts/windows-libs.sh keeps in a cache outside the clone, every unit and
# application test run under wine, and the programs' output compared with
# the Linux build's. Only with VOK_WINDOWS=1 for now: every Windows test
# program passes under wine, but the part's time from nothing on a fresh
# machine is not yet measured against the test command's budget.
windows_start="$(date +%s)"
if [ "${VOK_WINDOWS:-0}" != 1 ]; then
  echo "=== windows: skipped (VOK_WINDOWS=1 runs it) ==="
elif prefix="$(scripts/windows-libs.sh)"; then
  echo "=== windows build ==="
  export VOK_WINDOWS_PREFIX="$prefix"
  if scripts/build.sh windows; then
    echo "=== windows tests (wine) ==="
    ctest --preset windows -j "$jobs" || status=1
    scripts/windows-check.sh || status=1
  else
    echo "windows: build failed" >&2
    status=1
  fi
else
  echo "windows: the libraries could not be built" >&2
  status=1
fi
[ "${VOK_WINDOWS:-0}" = 1 ] && echo "windows: $(( $(date +%s) - windows_start )) s"

# Each fuzz target for about 20 s, two at a time: a smoke run that catches a
# parser newly crashing on the seed corpus or on what a short search finds.
if ! scripts/fuzz.sh -t 20; then
  status=1
fi
exit $status

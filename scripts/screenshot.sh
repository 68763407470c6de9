#!/usr/bin/env bash
# Redraws docs/screen.png from the real program: scripts/screenshot.sh [out.png]
#
# Builds vok and the screen dumper, makes a small demo folder, runs vok there
# in a 100 x 30 pseudo-terminal with a private home (theme "midnight",
# explorer shown), opens two files as a user would, reads the screen through
# libvterm and draws it cell by cell.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$root/docs/screen.png}")"
cd "$root"
scripts/deps.sh
scripts/build.sh default vok vok_screendump >&2

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
demo="$tmp/lighthouse"
mkdir -p "$demo/src" "$demo/data" "$tmp/config/vok"
cat >"$tmp/config/vok/settings.json" <<'EOF'
{
  "settingsVersion": 2,
  "theme": "midnight",
  "fileTree": true,
  "treeWidth": 22
}
EOF
cat >"$demo/README.md" <<'EOF'
# Lighthouse

Turns the lamp on at dusk and off at dawn, and logs every change.
EOF
cat >"$demo/data/sunset.csv" <<'EOF'
date,sunrise,sunset
2026-06-01,04:52,21:41
2026-06-02,04:51,21:42
EOF
cat >"$demo/src/beacon.py" <<'EOF'
"""Switches the lamp by the sun's timetable."""
import csv
import datetime as dt

TIMETABLE = "data/sunset.csv"


def load(path):
    with open(path, newline="") as f:
        return {row["date"]: row for row in csv.DictReader(f)}


def lamp_on(now, table):
    day = table.get(now.date().isoformat())
    if day is None:
        return True  # no timetable: keep the light on
    sunrise = dt.time.fromisoformat(day["sunrise"])
    sunset = dt.time.fromisoformat(day["sunset"])
    return not (sunrise <= now.time() < sunset)


if __name__ == "__main__":
    table = load(TIMETABLE)
    state = "on" if lamp_on(dt.datetime.now(), table) else "off"
    print(f"lamp {state}")
EOF

dump="$tmp/screen.json"
build/default/tests/e2e/vok_screendump 100x30 "$demo" \
  --env "XDG_CONFIG_HOME=$tmp/config" \
  --wait "Lighthouse" \
  --send $'\x0f' --send "beacon" --wait "beacon.py" --send $'\r' \
  --wait "def lamp_on" \
  --send $'\033[B\033[B\033[B\033[B\033[B\033[B\033[B\033[B\033[B\033[B\033[B\033[B\033[B' \
  --send $'\033[F' \
  -- README.md >"$dump"
/usr/bin/python3 scripts/screen_png.py "$dump" "$out"
echo "wrote $out"

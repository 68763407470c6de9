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
# The demo lives in the private home, so the screen shows "~/lighthouse".
home="$tmp/home"
demo="$home/lighthouse"
mkdir -p "$demo/src" "$demo/data" "$home/.config/vok"
cat >"$home/.config/vok/settings.json" <<'EOF'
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
cat >"$demo/src/lamp.js" <<'EOF'
// Switches the lamp by the sun's timetable.
import { readFile } from "node:fs/promises";

const TIMETABLE = "data/sunset.csv";

export async function loadTimetable(path = TIMETABLE) {
  const text = await readFile(path, "utf8");
  const days = new Map();
  for (const line of text.trim().split("\n").slice(1)) {
    const [date, sunrise, sunset] = line.split(",");
    days.set(date, { sunrise, sunset });
  }
  return days;
}

export function lampOn(now, days) {
  const day = days.get(now.toISOString().slice(0, 10));
  if (!day) {
    return true; // no timetable: keep the light on
  }
  const time = now.toTimeString().slice(0, 5);
  return !(day.sunrise <= time && time < day.sunset);
}
EOF
cat >"$demo/src/lamp.test.js" <<'EOF'
import { lampOn } from "./lamp.js";
EOF

dump="$tmp/screen.json"
build/default/tests/e2e/vok_screendump 100x30 "$demo" \
  --env "HOME=$home" --env "XDG_CONFIG_HOME=$home/.config" \
  --env "XDG_DATA_HOME=$home/.local/share" \
  --wait "Lighthouse" \
  --send $'\x0f' --send "lampjs" --wait "lamp.js" --send $'\r' \
  --wait "lampOn" \
  --send $'\x07' --send "17" --send $'\r' \
  --send $'\033[F' \
  -- README.md >"$dump"
/usr/bin/python3 scripts/screen_png.py "$dump" "$out"
echo "wrote $out"

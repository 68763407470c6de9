#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it: scripts/run.sh [path]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh" default vok >&2
# Relative paths are taken against the folder the user ran this from.
export INIT_CWD="${INIT_CWD:-$PWD}"
exec "$root/build/default/src/vok/vok" "$@"

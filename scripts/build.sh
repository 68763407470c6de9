#!/usr/bin/env bash
# Configures and builds one preset (default: "default"). Extra arguments go to ninja.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
shift || true
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
cmake --preset "$preset" -DVOK_WERROR="$werror" >/dev/null
cmake --build --preset "$preset" -- "$@"

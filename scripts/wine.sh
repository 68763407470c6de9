#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine, in a wine prefix of
# the project's own outside the clone (made on first use, then reused), with
# wine's own messages off. CMake runs the Windows tests through this.
set -euo pipefail
export WINEPREFIX="${VOK_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/vok/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No installer prompts for wine's .NET and HTML engines, which nothing here uses.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEARCH=win64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1 || true
fi
exec wine "$@"

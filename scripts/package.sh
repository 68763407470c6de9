#!/usr/bin/env bash
# Builds the Debian package and checks it: scripts/package.sh [--no-check] [preset]
#
# The package is made from a preset's build (default: "default", optimised
# with debug information, which the package strips) and lands in
# build/<preset>/package/. The check installs it on this machine, runs the
# installed vok in a pseudo-terminal (start, open a file, save, quit), reads
# `man vok`, and removes the package again. Installing needs root (or sudo
# without a password); without either, or when a vok package is already
# installed here, the check is skipped with a message and never touches it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

check=1
if [ "${1:-}" = "--no-check" ]; then
  check=0
  shift
fi
preset="${1:-default}"
build="build/$preset"

scripts/deps.sh
scripts/build.sh "$preset" vok_installable >&2
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >&2)
deb="$(find "$build/package" -maxdepth 1 -name 'vok_*.deb' | head -n 1)"
if [ -z "$deb" ]; then
  echo "package: cpack made no vok_*.deb" >&2
  exit 1
fi
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Depends Recommends

depends="$(dpkg-deb --field "$deb" Depends)"
for lib in libc6 libstdc++6 libre2 libutf8proc; do
  if [[ "$depends" != *"$lib"* ]]; then
    echo "package: Depends lacks $lib (dpkg-shlibdeps did not run?)" >&2
    exit 1
  fi
done
[ "$check" -eq 1 ] || exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! sudo -n true 2>/dev/null; then
    echo "package: installing needs root or password-less sudo; check skipped" >&2
    exit 0
  fi
  sudo=(sudo -n)
fi

# One check at a time on a machine: two would install over and remove each
# other's package halfway through.
exec 9>"${TMPDIR:-/tmp}/vok-package-check.lock"
flock 9

if dpkg-query -W -f='${Status}' vok 2>/dev/null | grep -q "install ok installed"; then
  echo "package: a vok package is already installed here; it is left alone and the check skipped" >&2
  exit 0
fi

apt_opts=(-y -q --no-install-recommends -o DPkg::Lock::Timeout=300)
log="$(mktemp)"
remove() { "${sudo[@]}" apt-get remove --purge "${apt_opts[@]}" vok >>"$log" 2>&1 || cat "$log" >&2; }
trap 'remove; rm -f "$log"' EXIT
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo[@]}" apt-get install "${apt_opts[@]}" "$(realpath "$deb")" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi

installed="$(command -v vok || true)"
if [ "$installed" != "/usr/bin/vok" ]; then
  echo "package: vok is not on PATH at /usr/bin/vok after installing (found '$installed')" >&2
  exit 1
fi
# Slim container images tell dpkg to drop manual pages; the page cannot be read back there.
man_opt=()
if grep -rqs '^path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg.d/; then
  echo "package: dpkg here drops manual pages (/etc/dpkg/dpkg.cfg.d); the man vok check is skipped" >&2
  man_opt=(--no-man)
fi
/usr/bin/python3 scripts/check_installed.py "${man_opt[@]}" /usr/bin/vok "$(dpkg-deb --field "$deb" Version)"
remove
trap 'rm -f "$log"' EXIT
if [ -e /usr/bin/vok ]; then
  echo "package: /usr/bin/vok is still there after removing the package" >&2
  exit 1
fi
echo "package: installed, ran and removed cleanly"

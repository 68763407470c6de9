#!/usr/bin/env bash
# Fetches the grammar packages listed in src/syntax/grammars.txt from the npm
# registry (npm pack) into a folder under build/ (default build/grammars),
# each checked against its pinned checksum before it is unpacked. A package
# already unpacked from the same checksum is not fetched again. Exits non-zero,
# saying which package and why, when a fetch fails or a checksum differs:
# the build must not go on without its grammars.
#
#   scripts/grammars.sh [DEST]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
manifest="$root/src/syntax/grammars.txt"
dest="${1:-$root/build/grammars}"
mkdir -p "$dest"
dest="$(cd "$dest" && pwd)"

if ! command -v npm >/dev/null; then
  echo "grammars: npm is missing (scripts/deps.sh installs it)" >&2
  exit 1
fi

# Two builds configured at once share the folder: one fetches, the other waits.
exec 9>"$dest/.lock"
flock 9

# "@scope/name" unpacks into "scope-name-VERSION".
folder_of() { local n="${1#@}"; echo "${n//\//-}-$2"; }

# npm's own form of a checksum ("sha512-" and the Base64 digest), made with
# node, which npm always comes with.
sri_of() {
  node -e 'const c = require("crypto"), fs = require("fs");
    process.stdout.write("sha512-" + c.createHash("sha512").update(fs.readFileSync(process.argv[1])).digest("base64"));' "$1"
}

fetched=0
while read -r name version integrity _; do
  case "$name" in ''|'#'*) continue ;; esac
  dir="$dest/$(folder_of "$name" "$version")"
  if [ -f "$dir/.integrity" ] && [ "$(cat "$dir/.integrity")" = "$integrity" ]; then
    continue
  fi
  tmp="$(mktemp -d "$dest/.fetch.XXXXXX")"
  trap 'rm -rf "$tmp"' EXIT
  if ! (cd "$tmp" && npm pack --silent --ignore-scripts --cache "$dest/.npm-cache" \
          "$name@$version" >pack.log 2>&1); then
    echo "grammars: could not fetch $name@$version from the npm registry:" >&2
    sed 's/^/  /' "$tmp/pack.log" >&2
    exit 1
  fi
  tarball="$(find "$tmp" -maxdepth 1 -name '*.tgz' | head -n 1)"
  if [ -z "$tarball" ]; then
    echo "grammars: npm pack gave no tarball for $name@$version" >&2
    exit 1
  fi
  actual="$(sri_of "$tarball")"
  if [ "$actual" != "$integrity" ]; then
    echo "grammars: checksum mismatch for $name@$version" >&2
    echo "  expected $integrity" >&2
    echo "  got      $actual" >&2
    exit 1
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  tar -xzf "$tarball" -C "$dir" --strip-components=1 --no-same-owner
  echo "$integrity" >"$dir/.integrity"
  rm -rf "$tmp"
  trap - EXIT
  fetched=$((fetched + 1))
done <"$manifest"
if [ "$fetched" -gt 0 ]; then echo "grammars: fetched $fetched package(s) into $dest" >&2; fi

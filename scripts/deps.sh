#!/usr/bin/env bash
# Installs every Debian package the project needs, and only when one is missing.
# This is the one list of system dependencies; CMakeLists.txt finds them by name.
set -euo pipefail

packages=(
  # build tools
  g++ cmake ninja-build pkg-config git
  # libraries the program links
  libre2-dev libutf8proc-dev nlohmann-json3-dev libzip-dev libexpat1-dev
  libpoppler-private-dev libpng-dev libjpeg62-turbo-dev libgif-dev libtree-sitter-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev
  # the end-to-end test of keys as a terminal multiplexer sends them
  tmux
  # fuzzing: clang with libFuzzer and the sanitizer runtimes
  clang-14 libclang-rt-14-dev
  # the update check runs curl at run time
  curl
  # the Debian package (scripts/package.sh): dependencies read off the
  # programs, and the installed manual page read back
  dpkg-dev file man-db
  # the Windows build: the cross compiler, zlib for it, what the library
  # script needs to fetch and prepare Debian's sources (RE2's Unicode tables
  # are made from unicode-data with python3-six), wine to run the tests, and
  # zip for the release archive
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev unicode-data python3-six wine wine64 zip
  # the README's picture of the screen (scripts/screenshot.sh)
  python3-pil fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# npm fetches the grammar packages (scripts/grammars.sh). A machine whose
# Node.js comes from elsewhere already has npm, and Debian's npm would
# conflict with it, so the command decides, not the package.
if ! command -v npm >/dev/null; then missing+=(npm); fi
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"

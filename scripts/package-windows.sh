#!/usr/bin/env bash
# Builds the Windows release archive: scripts/package-windows.sh
#
# Cross-builds vok.exe and vok-convert.exe (the "windows" preset, libraries
# from scripts/windows-libs.sh) and packs them with the licence, the notice,
# the licences of the libraries linked into them and a short README for
# Windows users into build/windows/package/vok-VERSION-windows-x86_64.zip.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

scripts/deps.sh
# The libraries' folder: the one VOK_WINDOWS_PREFIX names, else the cache's.
VOK_WINDOWS_PREFIX="${VOK_WINDOWS_PREFIX:-$(scripts/windows-libs.sh)}"
export VOK_WINDOWS_PREFIX
scripts/build.sh windows -j2 vok vok-convert >&2

version="$(sed -n 's/^project(vok VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
name="vok-$version-windows-x86_64"
out="build/windows/package"
stage="$out/$name"
rm -rf "$out"
mkdir -p "$stage/licenses"
cp build/windows/src/vok/vok.exe build/windows/src/vok/vok-convert.exe "$stage/"
x86_64-w64-mingw32-strip "$stage/vok.exe" "$stage/vok-convert.exe"
cp LICENSE "$stage/LICENSE.txt"
cp NOTICE "$stage/NOTICE.txt"
cp docs/windows-readme.txt "$stage/README.txt"
for f in "$VOK_WINDOWS_PREFIX"/share/licenses/*.txt; do
  case "$(basename "$f")" in
    googletest.txt | libvterm.txt) ;;  # the tests' libraries, not in the programs
    *) cp "$f" "$stage/licenses/" ;;
  esac
done
# The compiler's runtime (C++ library, threads) is linked in as well.
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licenses/gcc-runtime.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licenses/mingw-w64-runtime.txt"
# Windows readers expect CRLF line ends in plain text files.
for f in "$stage"/*.txt "$stage"/licenses/*.txt; do sed -i 's/\r\?$/\r/' "$f"; done

# Nothing but the system's own DLLs may be needed beside the programs.
for exe in "$stage"/*.exe; do
  extra="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' |
           grep -viE '^(kernel32|user32|advapi32|shell32|ws2_32|msvcrt|ucrtbase|api-ms-win-.*)\.dll$' || true)"
  if [ -n "$extra" ]; then
    echo "package-windows: $(basename "$exe") needs DLLs that are not part of Windows: $extra" >&2
    exit 1
  fi
done

(cd "$out" && rm -f "$name.zip" && TZ=UTC zip -q -X -r "$name.zip" "$name")
echo "package-windows: $out/$name.zip"

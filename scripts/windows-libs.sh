#!/usr/bin/env bash
# Cross-builds the libraries of the Windows build from Debian 12's own source
# packages (with Debian's patches) and prints the folder that holds them.
#
# The folder lives outside the clone, under ${XDG_CACHE_HOME:-~/.cache}/vok,
# and its name is a hash of the pinned source versions, this script, the
# toolchain file and the compiler's version: a later run with the same inputs
# reuses it at once, any change builds a new one. A build goes to a temporary
# folder that is renamed into place only when every library is installed, so
# an interrupted run never leaves a folder that a later run would trust (it
# resumes the work folder instead, from the last library installed whole).
#
# Only what the two programs link is built, static, with every optional
# feature off, once each. zlib is Debian's mingw-w64 package (scripts/deps.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
toolchain="$root/cmake/mingw-w64.cmake"
triple=x86_64-w64-mingw32
jobs="$(nproc 2>/dev/null || echo 2)"

# Source package and version; the versions Debian 12 ships.
pins=(
  "re2=20220601+dfsg-1"
  "utf8proc=2.8.0-1"
  "nlohmann-json3=3.11.2-2"
  "libzip=1.7.3-1"
  "expat=2.5.0-1+deb12u2"
  "libpng1.6=1.6.39-2+deb12u5"
  "libjpeg-turbo=1:2.1.5-2"
  "giflib=5.2.1-2.5+deb12u1"
  "freetype=2.12.1+dfsg-5+deb12u4"
  "poppler=22.12.0-2+deb12u3"
  "googletest=1.12.1-0.2"
  "libvterm=0.1.4-1"
  "tree-sitter=0.20.7-1"
)

key="$( { printf '%s\n' "${pins[@]}"; cat "$0" "$toolchain"; ${triple}-g++-posix --version | head -1; } \
        | sha256sum | cut -c1-16)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/vok/windows-libs"
prefix="$cache/$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

log() { echo "windows-libs: $*" >&2; }

# apt-get source needs the archive's source lines; add them beside the binary
# ones when they are missing, for the same archive and suites.
ensure_source_lines() {
  if apt-cache showsrc re2 2>/dev/null | grep -q '^Package:'; then return; fi
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  local list=/etc/apt/sources.list.d/vok-deb-src.sources
  log "adding the archive's source lines ($list)"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$list" >/dev/null
  fi
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $sudo tee /etc/apt/sources.list.d/vok-deb-src.list >/dev/null
  fi
  $sudo apt-get update -q >/dev/null
}

mkdir -p "$cache"
# One run at a time per key; a run that waited may find the work done.
exec 9>"$cache/.lock-$key"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
# The work folder is never the cache: it becomes one only by the rename at
# the end. An interrupted run leaves it, and the next run with the same key
# goes on from the last library that was installed whole.
work="$cache/.build-$key"
stage="$work/prefix"
src="$work/src"
mkdir -p "$stage/bin" "$stage/lib/pkgconfig" "$stage/include" "$src"
done_step() { [ -f "$work/done-$1" ]; }
mark_done() { touch "$work/done-$1"; }

if ! done_step sources; then
  ensure_source_lines
  log "fetching sources: ${pins[*]}"
  rm -rf "$src" && mkdir -p "$src"
  (cd "$src" && apt-get source -q "${pins[@]}" >"$work/source.log" 2>&1) || {
    cat "$work/source.log" >&2
    log "a pinned source version is not in the archive; update the pins in $0"
    exit 1
  }
  mark_done sources
fi
dir_of() { find "$src" -maxdepth 1 -type d -name "$1-*" | head -1; }

# pkg-config for the consumers: the cross prefix and the compiler's own
# folder (zlib) only, static link lines.
cat >"$stage/bin/pkg-config" <<PC
#!/bin/sh
here="\$(cd "\$(dirname "\$0")/.." && pwd)"
PKG_CONFIG_LIBDIR="\$here/lib/pkgconfig:\$here/share/pkgconfig:/usr/$triple/lib/pkgconfig" PKG_CONFIG_PATH= exec /usr/bin/pkg-config --static "\$@"
PC
chmod +x "$stage/bin/pkg-config"

export VOK_WINDOWS_PREFIX="$stage"
cmake_lib() {  # name, source folder, extra options...
  local name="$1" dir="$2"
  shift 2
  done_step "$name" && return
  log "building $name"
  cmake -S "$dir" -B "$work/build-$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_TESTING=OFF -DVOK_WINDOWS_PREFIX="$stage" "$@" >"$work/$name.log" 2>&1 &&
    cmake --build "$work/build-$name" -j "$jobs" >>"$work/$name.log" 2>&1 &&
    cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1 || {
    tail -40 "$work/$name.log" >&2
    log "$name failed"
    exit 1
  }
  mark_done "$name"
}
# A static library from a list of C files, for the two packages whose own
# build system is a hand-written makefile.
c_lib() {  # name, source folder, flags, files...
  local name="$1" dir="$2" flags="$3"
  shift 3
  done_step "$name" && return
  log "building $name"
  local objs=()
  for f in "$@"; do
    ${triple}-gcc-posix -O2 $flags -c "$dir/$f" -o "$work/$name-$(basename "$f" .c).o" >>"$work/$name.log" 2>&1 || {
      tail -20 "$work/$name.log" >&2
      log "$name failed"
      exit 1
    }
    objs+=("$work/$name-$(basename "$f" .c).o")
  done
  ${triple}-ar rcs "$stage/lib/lib$name.a" "${objs[@]}"
  mark_done "$name"
}

cmake_lib utf8proc "$(dir_of utf8proc)" -DUTF8PROC_INSTALL=ON
cmake_lib json "$(dir_of nlohmann-json3)" -DJSON_BuildTests=OFF -DJSON_Install=ON
# Debian's security fixes test "#if XML_DTD == 1", which its own autotools
# build defines; the CMake build defines the macro empty.
sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$(dir_of expat)/expat/expat_config.h.cmake"
cmake_lib expat "$(dir_of expat)/expat" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
  -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF
cmake_lib libzip "$(dir_of libzip)" -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
  -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
  -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
cmake_lib libpng "$(dir_of libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
cmake_lib libjpeg "$(dir_of libjpeg-turbo)" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
  -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
cmake_lib googletest "$(dir_of googletest)" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
# FreeType on Debian's mingw-w64 zlib: without it, it compiles a copy of
# zlib of its own whose symbols clash with the real one in a static link.
cmake_lib freetype "$(dir_of freetype)" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# The PDF library's core only: text output needs neither the C++ wrapper
# (which wants iconv) nor image decoders, colour management or signatures.
cmake_lib poppler "$(dir_of poppler)" -DENABLE_UNSTABLE_API_ABI_HEADERS=ON -DFONT_CONFIGURATION=win32 \
  -DENABLE_CPP=OFF -DENABLE_GLIB=OFF -DENABLE_GOBJECT_INTROSPECTION=OFF -DENABLE_QT5=OFF -DENABLE_QT6=OFF \
  -DENABLE_UTILS=OFF -DENABLE_BOOST=OFF -DENABLE_LIBCURL=OFF -DENABLE_ZLIB=OFF -DENABLE_LIBOPENJPEG=none \
  -DENABLE_CMS=none -DENABLE_DCTDECODER=none -DENABLE_NSS3=OFF -DENABLE_GPGME=OFF -DWITH_JPEG=OFF -DWITH_PNG=OFF \
  -DWITH_TIFF=OFF -DWITH_NSS3=OFF -DWITH_Cairo=OFF -DWITH_GLIB=OFF -DRUN_GPERF_IF_PRESENT=OFF \
  -DBUILD_GTK_TESTS=OFF -DBUILD_QT5_TESTS=OFF -DBUILD_QT6_TESTS=OFF -DBUILD_CPP_TESTS=OFF \
  -DBUILD_MANUAL_TESTS=OFF

# giflib: the decoding library's files only.
gif="$(dir_of giflib)"
c_lib gif "$gif" "" dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_hash.c openbsd-reallocarray.c
cp "$gif/gif_lib.h" "$stage/include/"

# libvterm (for the tests that read the screen).
vterm="$(dir_of libvterm)"
c_lib vterm "$vterm/src" "-std=c99 -I$vterm/include" encoding.c keyboard.c mouse.c parser.c pen.c screen.c \
  state.c unicode.c vterm.c
cp "$vterm"/include/vterm*.h "$stage/include/"
printf 'Name: vterm\nDescription: libvterm\nVersion: 0.1.4\nLibs: -L${pcfiledir}/../../lib -lvterm\nCflags: -I${pcfiledir}/../../include\n' \
  >"$stage/lib/pkgconfig/vterm.pc"

# tree-sitter: its runtime is one C file that includes the others.
ts="$(dir_of tree-sitter)/lib"
c_lib tree-sitter "$ts/src" "-std=c99 -I$ts/include -I$ts/src" lib.c
mkdir -p "$stage/include/tree_sitter"
cp "$ts"/include/tree_sitter/*.h "$stage/include/tree_sitter/"
printf 'Name: tree-sitter\nDescription: tree-sitter\nVersion: 0.20.7\nLibs: -L${pcfiledir}/../../lib -ltree-sitter\nCflags: -I${pcfiledir}/../../include\n' \
  >"$stage/lib/pkgconfig/tree-sitter.pc"

# RE2: Debian drops the generated Unicode tables and makes them again from
# the unicode-data package (REBUILD_TABLES=1, as its debian/rules does).
re2="$(dir_of re2)"
if ! done_step re2; then
log "building re2"
make -C "$re2" -j "$jobs" REBUILD_TABLES=1 CXX=${triple}-g++-posix AR=${triple}-ar \
  CXXFLAGS="-O2 -DNDEBUG" RE2_LDFLAGS= obj/libre2.a >"$work/re2.log" 2>&1 || {
  tail -40 "$work/re2.log" >&2
  log "re2 failed"
  exit 1
}
cp "$re2/obj/libre2.a" "$stage/lib/"
mkdir -p "$stage/include/re2"
cp "$re2"/re2/{filtered_re2,re2,set,stringpiece}.h "$stage/include/re2/"
printf 'Name: re2\nDescription: RE2\nVersion: 20220601\nLibs: -L${pcfiledir}/../../lib -lre2\nCflags: -I${pcfiledir}/../../include\n' \
  >"$stage/lib/pkgconfig/re2.pc"
mark_done re2
fi

# Each library's copyright and licence, as Debian records them, for the
# release archive (scripts/package-windows.sh).
mkdir -p "$stage/share/licenses"
for pin in "${pins[@]}"; do
  pkg="${pin%%=*}"
  cp "$(dir_of "$pkg")/debian/copyright" "$stage/share/licenses/$pkg.txt"
done
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$stage/share/licenses/zlib.txt"

# pkg-config files keep the folder they were installed to; point them at
# wherever the prefix ends up.
find "$stage" -name '*.pc' -exec sed -i "s|$stage|\${pcfiledir}/../..|g" {} +
find "$stage" -name '*.cmake' -exec sed -i "s|$stage|$prefix|g" {} +
printf '%s\n' "${pins[@]}" >"$stage/VERSIONS"
touch "$stage/.complete"
# The lock keeps other runs of this key out; whatever is at the cache's
# place without being complete is not trusted.
rm -rf "$prefix"
mv -T "$stage" "$prefix"
rm -rf "$work"
log "done: $prefix"
echo "$prefix"

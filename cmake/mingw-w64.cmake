# Cross-compiling for 64-bit Windows with Debian's mingw-w64 compiler (POSIX
# threads flavour, for std::thread and std::mutex). Everything is linked
# statically, so vok.exe and vok-convert.exe need no DLL beside them.
#
# VOK_WINDOWS_PREFIX names the folder of the cross-built libraries
# (scripts/windows-libs.sh prints it); only that folder and the compiler's own
# are searched, never the build machine's libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-ranlib CACHE FILEPATH "")

if(NOT VOK_WINDOWS_PREFIX AND DEFINED ENV{VOK_WINDOWS_PREFIX})
  set(VOK_WINDOWS_PREFIX $ENV{VOK_WINDOWS_PREFIX})
endif()
# Passed on to the test builds that try_compile makes.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VOK_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${VOK_WINDOWS_PREFIX})
set(CMAKE_PREFIX_PATH ${VOK_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# zlib comes from Debian's mingw-w64 package; the static archive, not the DLL's.
set(ZLIB_INCLUDE_DIR /usr/${triple}/include CACHE PATH "")
set(ZLIB_LIBRARY /usr/${triple}/lib/libz.a CACHE FILEPATH "")

# pkg-config sees the cross prefix and the compiler's folder (zlib) only, and
# answers with static link lines.
if(VOK_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR}
      ${VOK_WINDOWS_PREFIX}/lib/pkgconfig:${VOK_WINDOWS_PREFIX}/share/pkgconfig:/usr/${triple}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
  set(PKG_CONFIG_EXECUTABLE ${VOK_WINDOWS_PREFIX}/bin/pkg-config CACHE FILEPATH "")
endif()

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

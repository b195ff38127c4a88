# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads
# variant, which std::thread and std::mutex need). Programs are linked
# statically, so that they run without the MinGW runtime libraries beside
# them. TUNOVA_WINDOWS_PREFIX names the folder the Windows builds of the
# dependencies were installed to (scripts/windows-check makes it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(tunova_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${tunova_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${tunova_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${tunova_mingw}-windres)
set(CMAKE_AR ${tunova_mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${tunova_mingw}-gcc-ranlib-posix CACHE FILEPATH "")

# Windows 10 and later (LCMapStringEx, GetFinalPathNameByHandleW, \\?\ paths).
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DUNICODE -D_UNICODE")
# The dependencies are static libraries: their headers must not ask for DLL imports.
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT} -DTAGLIB_STATIC -DU_STATIC_IMPLEMENTATION")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

if(DEFINED ENV{TUNOVA_WINDOWS_PREFIX})
  set(TUNOVA_WINDOWS_PREFIX "$ENV{TUNOVA_WINDOWS_PREFIX}" CACHE PATH "Windows builds of the dependencies")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${tunova_mingw} ${TUNOVA_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config looks only at the dependencies' own .pc files, and hands out
# what a static link needs.
if(TUNOVA_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${TUNOVA_WINDOWS_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
  set(PKG_CONFIG_ARGN --static)
endif()

# Test programs run under Wine.
find_program(TUNOVA_WINE NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TUNOVA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TUNOVA_WINE})
endif()

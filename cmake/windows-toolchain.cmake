# Cross-building the game for 64-bit Windows with Debian's mingw-w64 (the -posix thread
# variant: std::thread needs it) against the static libraries scripts/windows/build-libs
# makes. The prefix comes from -DVX_WINDOWS_PREFIX=... or the environment's VX_WINDOWS_PREFIX.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/windows-toolchain.cmake \
#         -DVX_WINDOWS_PREFIX="$(scripts/windows/build-libs --print-prefix)"

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VX_WINDOWS_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VX_WINDOWS_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VX_WINDOWS_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${VX_WINDOWS_HOST}-windres)
set(CMAKE_AR ${VX_WINDOWS_HOST}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${VX_WINDOWS_HOST}-ranlib CACHE FILEPATH "")

if(NOT VX_WINDOWS_PREFIX AND DEFINED ENV{VX_WINDOWS_PREFIX})
    set(VX_WINDOWS_PREFIX "$ENV{VX_WINDOWS_PREFIX}")
endif()
if(NOT VX_WINDOWS_PREFIX)
    message(FATAL_ERROR "VX_WINDOWS_PREFIX is not set: the libraries' prefix from "
                        "scripts/windows/build-libs --print-prefix")
endif()
set(VX_WINDOWS_PREFIX "${VX_WINDOWS_PREFIX}" CACHE PATH "Static Windows libraries (build-libs)")
# try_compile projects see the toolchain file again: hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VX_WINDOWS_PREFIX)

# Libraries and headers only from the prefix (and the compiler's own); programs from the host.
set(CMAKE_FIND_ROOT_PATH "${VX_WINDOWS_PREFIX}" /usr/${VX_WINDOWS_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# pkg-config sees the prefix's .pc files and nothing of the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${VX_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_USE_STATIC_LIBS ON)
set(PKG_CONFIG_EXECUTABLE pkg-config CACHE FILEPATH "")
list(APPEND CMAKE_PREFIX_PATH "${VX_WINDOWS_PREFIX}")

# One .exe without mingw DLLs: libgcc, libstdc++ and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

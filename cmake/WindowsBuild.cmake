# The game for 64-bit Windows, cross-built with mingw-w64 (make windows). Every
# library is static and comes from the prefix the Windows library build made
# (VX_WINDOWS_PREFIX: its include/, lib/ and lib/pkgconfig/), so the game is
# one .exe. Sets VX_PLATFORM_LIBS and INIPARSER_INCLUDE_DIR/INIPARSER_LIBRARY,
# as the Linux build finds them.
set(VX_WINDOWS_PREFIX "" CACHE PATH "The prefix holding the game's libraries built for Windows")
if(NOT VX_WINDOWS_PREFIX OR NOT EXISTS "${VX_WINDOWS_PREFIX}/lib")
    message(FATAL_ERROR "VX_WINDOWS_PREFIX must name the prefix of the Windows libraries (make windows finds it)")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${VX_WINDOWS_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${VX_WINDOWS_PREFIX}")

# Only the prefix's own .pc files, never the machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${VX_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
enable_language(RC)
find_package(PkgConfig REQUIRED)

# Windows 10 headers; windows.h without its min/max macros and rarely used
# parts; SDL 1.2's SDL_main.h left out (it would rename main, and the game's
# own entry function is called SDL_main: src/main.cpp starts the game itself);
# the C library's printf family formatting numbers the way glibc's does.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX _SDL_main_h
                        __USE_MINGW_ANSI_STDIO=1)
# The same arithmetic as on Linux: x86-64's SSE2 for every float and double
# (mingw-w64's default, said out loud), never the x87 unit.
add_compile_options(-msse2 -mfpmath=sse)
# No DLL beside the game: the toolchain file links the C++ runtime and the
# threads library in (-static).

# Flags pkg-config gives for static linking, without SDL's own main()
# (libSDLmain, -Dmain=SDL_main) and without -mwindows, which only the
# executable takes.
function(vx_windows_package_flags prefix)
    set(ldflags ${${prefix}_STATIC_LDFLAGS})
    set(cflags ${${prefix}_STATIC_CFLAGS})
    list(REMOVE_ITEM ldflags -lSDLmain -lmingw32 -mwindows)
    list(REMOVE_ITEM cflags -Dmain=SDL_main)
    set(${prefix}_VX_LDFLAGS ${ldflags} PARENT_SCOPE)
    set(${prefix}_VX_CFLAGS ${cflags} PARENT_SCOPE)
endfunction()

# ENet, miniupnpc and LZ4 through pkg-config where their build installs a .pc
# file, else the library by name; then the SDL family.
set(ldflags "")
set(cflags "")
foreach(entry "ENET;libenet;enet" "MINIUPNPC;miniupnpc;miniupnpc" "LZ4;liblz4;lz4")
    list(GET entry 0 var)
    list(GET entry 1 module)
    list(GET entry 2 lib)
    pkg_check_modules(WIN${var} QUIET ${module})
    if(WIN${var}_FOUND)
        vx_windows_package_flags(WIN${var})
        list(APPEND ldflags ${WIN${var}_VX_LDFLAGS})
        list(APPEND cflags ${WIN${var}_VX_CFLAGS})
    else()
        find_library(VX_WIN_${var}_LIBRARY NAMES lib${lib}.a ${lib} REQUIRED)
        list(APPEND ldflags "${VX_WIN_${var}_LIBRARY}")
    endif()
endforeach()
pkg_check_modules(WINSDL REQUIRED sdl SDL_image SDL_ttf SDL_mixer SDL_gfx)
vx_windows_package_flags(WINSDL)
list(APPEND ldflags ${WINSDL_VX_LDFLAGS})
list(APPEND cflags ${WINSDL_VX_CFLAGS})
# What the libraries and the game ask of Windows itself: sockets and network
# adapters, the multimedia timer and sound, windows and drawing, DirectX's
# GUIDs, the shell's folders, COM.
list(APPEND ldflags -lws2_32 -liphlpapi -lwinmm -ldxguid -lgdi32 -luser32 -lshell32 -lole32 -luuid
                    -limm32 -lversion -ladvapi32)
# A static library must come after every library that uses it: each one is
# kept at its last place only (pkg-config names SDL after each of its
# companions), so the line has no repeats left for the linker to misorder.
list(REVERSE ldflags)
list(REMOVE_DUPLICATES ldflags)
list(REVERSE ldflags)
list(REMOVE_DUPLICATES cflags)

add_library(vx_windows_libs INTERFACE)
target_include_directories(vx_windows_libs INTERFACE "${VX_WINDOWS_PREFIX}/include")
target_compile_options(vx_windows_libs INTERFACE ${cflags})
# A static miniupnpc says so to its header (no dllimport).
target_compile_definitions(vx_windows_libs INTERFACE MINIUPNP_STATICLIB)
target_link_libraries(vx_windows_libs INTERFACE ${ldflags})

set(VX_PLATFORM_LIBS vx_windows_libs)
find_path(INIPARSER_INCLUDE_DIR iniparser.h PATH_SUFFIXES iniparser REQUIRED)
find_library(INIPARSER_LIBRARY NAMES libiniparser.a iniparser REQUIRED)

# The executable's icon, manifest and version information.
function(vx_windows_resources target)
    set(dir "${CMAKE_CURRENT_BINARY_DIR}/windows")
    set(VX_ICON "${dir}/vexhollow.ico")
    set(VX_MANIFEST "${dir}/vexhollow.manifest")
    set(VX_VERSION_QUAD_DOTS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
    set(VX_VERSION_QUAD_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
    set(pictures "${PROJECT_SOURCE_DIR}/assets/icon.png" "${PROJECT_SOURCE_DIR}/data/icons/vexhollow-64.png"
                 "${PROJECT_SOURCE_DIR}/data/icons/vexhollow-128.png" "${PROJECT_SOURCE_DIR}/data/icons/vexhollow-256.png")
    add_custom_command(OUTPUT "${VX_ICON}"
                       COMMAND sh "${PROJECT_SOURCE_DIR}/scripts/windows/make-icon" "${VX_ICON}" ${pictures}
                       DEPENDS "${PROJECT_SOURCE_DIR}/scripts/windows/make-icon" ${pictures}
                       COMMENT "Making the Windows icon" VERBATIM)
    configure_file("${PROJECT_SOURCE_DIR}/data/windows/vexhollow.manifest.in" "${VX_MANIFEST}" @ONLY)
    configure_file("${PROJECT_SOURCE_DIR}/data/windows/vexhollow.rc.in" "${dir}/vexhollow.rc" @ONLY)
    set_source_files_properties("${dir}/vexhollow.rc" PROPERTIES OBJECT_DEPENDS "${VX_ICON};${VX_MANIFEST}")
    target_sources(${target} PRIVATE "${dir}/vexhollow.rc")
    # A window program (no console of its own), without debugging symbols.
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
    # The game's exit() calls pass through runOnWindows' end (src/platform/windows_start.cpp).
    target_link_options(${target} PRIVATE -s -Wl,--wrap=exit)
endfunction()

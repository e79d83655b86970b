#!/bin/bash
# The end-to-end test again, on sdl12-compat (SDL 1.2 over SDL2, the SDL 1.2 of
# recent distributions) instead of the classic SDL 1.2 the game is built with.
#
#   tests/e2e/sdl12-compat.sh path/to/vexhollow path/to/assets CACHE_DIR
#   tests/e2e/sdl12-compat.sh path/to/vexhollow path/to/assets CACHE_DIR -- COMMAND...
#
# With "--", COMMAND (say, the unit tests of the packed sheets) runs on
# sdl12-compat instead of the end-to-end test.
#
# Debian's sdl12-compat runtime is fetched once with apt-get download and
# unpacked into CACHE_DIR; later runs reuse it. The same executable then runs
# with LD_LIBRARY_PATH pointing there (SDL2 itself comes from libsdl2-2.0-0,
# which scripts/install-deps --test installs).
set -u

GAME=${1:?usage: sdl12-compat.sh GAME ASSETS CACHE_DIR}
ASSETS=${2:?usage: sdl12-compat.sh GAME ASSETS CACHE_DIR}
CACHE=${3:?usage: sdl12-compat.sh GAME ASSETS CACHE_DIR}
PACKAGE=${SDL12COMPAT_PACKAGE:-libsdl1.2-compat}
LIBDIR="$CACHE/root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)/sdl12-compat"

fail() { echo "sdl12-compat: FAIL: $*" >&2; exit 1; }

fetch() {
    command -v apt-get >/dev/null && command -v dpkg-deb >/dev/null || fail "needs apt-get and dpkg-deb"
    ldconfig -p 2>/dev/null | grep -q 'libSDL2-2\.0\.so\.0' ||
        fail "no SDL2 library (libsdl2-2.0-0; scripts/install-deps --test installs it)"
    mkdir -p "$CACHE" || fail "cannot create $CACHE"
    local tmp
    tmp=$(mktemp -d "$CACHE/fetch-XXXXXX") || fail "no scratch folder in $CACHE"
    # apt-get download writes into the current folder.
    (cd "$tmp" && apt-get download -q "$PACKAGE") >"$tmp/apt.log" 2>&1 ||
        { cat "$tmp/apt.log" >&2; rm -rf "$tmp"; fail "apt-get download $PACKAGE failed (no network or no package lists?)"; }
    local deb
    deb=$(ls "$tmp"/*.deb 2>/dev/null | head -1)
    [ -n "$deb" ] || { rm -rf "$tmp"; fail "apt-get download left no .deb"; }
    dpkg-deb -x "$deb" "$tmp/root" || { rm -rf "$tmp"; fail "dpkg-deb -x $deb failed"; }
    dpkg-deb -f "$deb" Package Version >"$tmp/root/PACKAGE"
    # Into place in one step, so an interrupted fetch is never taken for a cache.
    rm -rf "$CACHE/root"
    mv "$tmp/root" "$CACHE/root" && rm -rf "$tmp"
}

if [ ! -e "$LIBDIR/libSDL-1.2.so.0" ]; then
    echo "sdl12-compat: fetching $PACKAGE into $CACHE"
    fetch
fi
[ -e "$LIBDIR/libSDL-1.2.so.0" ] || fail "no libSDL-1.2.so.0 in $LIBDIR after unpacking $PACKAGE"
echo "sdl12-compat: $(tr '\n' ' ' <"$CACHE/root/PACKAGE")from $LIBDIR"

if [ "${4:-}" = "--" ]; then
    shift 4
    LD_LIBRARY_PATH="$LIBDIR${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" exec "$@"
fi
E2E_SDL_LIB="$LIBDIR" exec "$(dirname "$0")/run.sh" "$GAME" "$ASSETS"

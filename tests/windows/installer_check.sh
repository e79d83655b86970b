#!/bin/sh
# Checks the Windows installer under Wine, in a fresh private Wine prefix that is removed after:
#
#   tests/windows/installer_check.sh vexhollow-VERSION-windows-x64-setup.exe
#
#  1. on Windows 7 the installer refuses, silently, and installs nothing;
#  2. on Windows 10 `setup.exe /S` installs without a question, twice (an update over an install): the files, the three Start-menu
#     shortcuts (each passing --desktop, the computer ones the Linux menu entry's options), the
#     entry in "Apps & features" (HKCU) with every value Windows shows; the installed game
#     answers --version;
#  3. a keys.ini in %APPDATA%\vexhollow (where the game keeps it when started from the Start
#     menu), then `uninstall.exe /S`: everything the installer made is gone (files, folders,
#     shortcuts, the registry entry) and keys.ini is still there;
#  4. installed into a folder chosen with /D=, its name with a space and a letter beyond ASCII,
#     under a folder the installer makes: uninstalling removes both;
#  5. installed again with a file of the player's own in the game's folder: the uninstaller
#     removes its own files and leaves that file and its folder;
#  6. while the game runs, the uninstaller refuses and removes nothing (needs the cross compiler
#     for a stand-in that waits; without it that case prints a SKIP line).
#
# One line per finding; exits 1 when any check fails. Without wine it prints one line starting
# with SKIP and exits 0. WINE (default wine) names the Wine launcher.
set -u

setup=${1:-}
if [ -z "$setup" ] || [ ! -f "$setup" ]; then
    echo "installer_check: FAIL no installer given or found: '${setup}'"
    exit 1
fi
setup=$(cd "$(dirname "$setup")" && pwd)/$(basename "$setup")

WINE=${WINE:-wine}
if ! command -v "$WINE" >/dev/null 2>&1 || ! command -v wineserver >/dev/null 2>&1; then
    echo "SKIP installer_check: $WINE or wineserver not installed (scripts/install-deps --windows)"
    exit 0
fi

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/vx-installer-check.XXXXXX")
export WINEPREFIX WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY  # silent installs need no screen; nothing may wait on one
export LC_ALL=C.UTF-8         # Wine reads the non-ASCII folder name below in UTF-8
cleanup() {
    wineserver -k >/dev/null 2>&1  # this prefix's own server, started by this check
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

failed=0
ok() { printf "ok    %s\n" "$*"; }
fail() { printf "FAIL  %s\n" "$*"; failed=1; }

# wine, then wait for every process of the prefix: an NSIS uninstaller starts a copy of
# itself from the temp folder and returns at once, so its own exit says nothing.
run() { "$WINE" "$@" >/dev/null 2>&1; status=$?; wineserver -w; return $status; }

UNINSTALL_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vexhollow'

# Every file and folder of the prefix's C: drive, as a sorted list.
drive_listing() { (cd "$WINEPREFIX/drive_c" && find . | LC_ALL=C sort); }

# A Windows folder (%APPDATA%...) as a path on this machine.
unix_folder() {
    "$WINE" cmd /c echo "$1" 2>/dev/null | tr -d '\r' | {
        read -r p
        winepath -u "$p" 2>/dev/null | sed 's:/$::'
    }
}

registry_value() {
    "$WINE" reg query "$UNINSTALL_KEY" /v "$1" 2>/dev/null | tr -d '\r' |
        awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^  /, ""); print; exit }'
}

if ! run wineboot -i; then
    fail "wineboot could not make a fresh Wine prefix"
    exit 1
fi
appdata=$(unix_folder '%APPDATA%')
localappdata=$(unix_folder '%LOCALAPPDATA%')
if [ -z "$appdata" ] || [ -z "$localappdata" ]; then
    fail "could not find %APPDATA% and %LOCALAPPDATA% in the Wine prefix"
    exit 1
fi
instdir=$localappdata/Programs/Vexhollow
menu=$appdata/Microsoft/Windows/Start\ Menu/Programs/Vexhollow

# ---- 1. older Windows: refused, nothing written
run winecfg -v win7
before_refusal=$(drive_listing)
run "$setup" /S
status=$?
if [ "$status" -ne 0 ] && [ "$before_refusal" = "$(drive_listing)" ] &&
    ! "$WINE" reg query "$UNINSTALL_KEY" >/dev/null 2>&1; then
    ok "on Windows 7 the installer refuses (exit $status) and writes nothing"
else
    fail "on Windows 7 the installer did not refuse cleanly (exit $status)"
fi

# ---- 2. Windows 10: silent install
run winecfg -v win10
drive_listing >"$WINEPREFIX/before.txt"
if run "$setup" /S; then ok "setup.exe /S installs (exit 0)"; else fail "setup.exe /S failed (exit $status)"; fi
# Again over it, as an update does: the earlier install's uninstaller runs first, in place.
if run "$setup" /S; then ok "setup.exe /S again over it (exit 0)"; else fail "setup.exe /S over an install failed (exit $status)"; fi

for f in vexhollow.exe README.txt uninstall.exe licences/README.txt licences/CREDITS.txt \
         licences/toolchain/gcc-mingw-w64.txt licences/toolchain/mingw-w64.txt; do
    [ -f "$instdir/$f" ] || fail "not installed: $f"
done
if [ -f "$instdir/vexhollow.exe" ]; then
    ok "installed $(cd "$instdir" && find . -type f | wc -l) files into %LOCALAPPDATA%\\Programs\\Vexhollow"
fi
ls "$instdir"/licences/libraries/*.txt >/dev/null 2>&1 || fail "no library licence installed"

# The shortcuts: target, options, icon.
check_shortcut() {  # NAME OPTIONS
    lnk=$menu/$1.lnk
    if [ ! -f "$lnk" ]; then fail "no Start-menu shortcut \"$1\""; return; fi
    text=$(strings -a -e l "$lnk"; strings -a "$lnk")
    if ! printf '%s\n' "$text" | grep -q 'vexhollow\.exe'; then
        fail "shortcut \"$1\" does not start vexhollow.exe"
    elif ! printf '%s\n' "$text" | grep -q -- "^.\{0,1\}$2\$"; then
        fail "shortcut \"$1\" does not pass '$2'"
    else
        ok "Start-menu shortcut \"$1\": vexhollow.exe $2"
    fi
}
check_shortcut "Vexhollow" "--desktop"
check_shortcut "Play against the computer" "--desktop --computer 2 --role rival"
check_shortcut "Play with a computer partner" "--desktop --computer 2 --role partner"
shortcuts=$(find "$menu" -type f 2>/dev/null | wc -l)
[ "$shortcuts" -eq 3 ] || fail "$shortcuts files in the Start-menu folder, 3 expected"

# The entry in "Apps & features".
failed_before=$failed
for value in DisplayName DisplayVersion DisplayIcon Publisher UninstallString \
             QuietUninstallString NoModify NoRepair EstimatedSize; do
    v=$(registry_value "$value")
    if [ -z "$v" ]; then fail "registry: no $value in $UNINSTALL_KEY"; fi
done
quiet=$(registry_value QuietUninstallString)
case "$quiet" in *'uninstall.exe" /S') ;; *) fail "registry: QuietUninstallString is '$quiet'" ;; esac
size_kb=$(($(registry_value EstimatedSize)))
[ "$size_kb" -gt 0 ] || fail "registry: EstimatedSize is 0"
[ "$failed" -ne "$failed_before" ] ||
    ok "registry: $(registry_value DisplayName) $(registry_value DisplayVersion) by $(registry_value Publisher), ${size_kb} KB, quiet uninstall: $quiet"

# The installed game starts.
version=$("$WINE" "$instdir/vexhollow.exe" --version 2>/dev/null | tr -d '\r' | head -n 1)
wineserver -w
if [ -n "$version" ]; then ok "installed game answers --version: $version"; else fail "installed game printed nothing for --version"; fi

# ---- 3. the player's keys.ini, then a silent uninstall
mkdir -p "$appdata/vexhollow"
printf '[keys]\r\n' >"$appdata/vexhollow/keys.ini"
run "$instdir/uninstall.exe" /S || fail "uninstall.exe /S failed (exit $status)"
drive_listing >"$WINEPREFIX/after.txt"
# What is left, apart from the player's keys.ini and its folder.
left=$(LC_ALL=C comm -13 "$WINEPREFIX/before.txt" "$WINEPREFIX/after.txt" |
    grep -v -x -e "./users/[^/]*/AppData/Roaming/vexhollow" -e "./users/[^/]*/AppData/Roaming/vexhollow/keys.ini")
if [ -z "$left" ]; then
    ok "uninstall.exe /S removed every file and folder the installer made"
else
    fail "left after uninstalling: $(printf '%s\n' "$left" | tr '\n' ' ')"
fi
if "$WINE" reg query "$UNINSTALL_KEY" >/dev/null 2>&1; then
    fail "registry: $UNINSTALL_KEY still there after uninstalling"
else
    ok "registry: the Apps & features entry is gone"
fi
if [ -f "$appdata/vexhollow/keys.ini" ]; then ok "keys.ini in %APPDATA%\\vexhollow kept"; else fail "the uninstaller removed keys.ini"; fi

# ---- 4. a folder of the player's choice, with a space and a letter beyond ASCII in its name
# (/D= goes unquoted, so through cmd); the folder above it is new, so it goes too
chosen='C:\users\Public\Jörg Spiele\Vexhollow'
chosen_unix=$WINEPREFIX/drive_c/users/Public/Jörg\ Spiele
"$WINE" cmd /c "$(winepath -w "$setup" 2>/dev/null) /S /D=$chosen" >/dev/null 2>&1
wineserver -w
if [ -f "$chosen_unix/Vexhollow/vexhollow.exe" ] && [ -f "$menu/Vexhollow.lnk" ]; then
    run "$chosen_unix/Vexhollow/uninstall.exe" /S
    if [ ! -e "$chosen_unix" ] && [ ! -e "$menu" ]; then
        ok "installed into and uninstalled from \"$chosen\" (the new folder above it gone too)"
    else
        fail "after uninstalling from \"$chosen\" there is still: $(cd "$WINEPREFIX/drive_c" &&
            find "users/Public/Jörg Spiele" "${menu#"$WINEPREFIX/drive_c/"}" 2>/dev/null | tr '\n' ' ')"
    fi
else
    fail "setup.exe /S /D=$chosen did not install there"
fi

# ---- 5. a file of the player's own in the game's folder survives, with its folder
run "$setup" /S || fail "another install failed (exit $status)"
printf 'mine\r\n' >"$instdir/my-match.vxr"
run "$instdir/uninstall.exe" /S || fail "another uninstall failed (exit $status)"
rest=$(cd "$instdir" 2>/dev/null && find . | LC_ALL=C sort | tr '\n' ' ')
if [ "$rest" = ". ./my-match.vxr " ]; then
    ok "a player's own file in the game's folder is kept, and only that"
else
    fail "after uninstalling with a player's file in the game's folder, it holds: ${rest:-nothing}"
fi

# ---- 6. while the game runs, the uninstaller removes nothing (a stand-in that waits a few
# seconds takes the game's place, built with the cross compiler)
cc=x86_64-w64-mingw32-gcc-posix
if command -v "$cc" >/dev/null 2>&1; then
    printf '#include <windows.h>\nint main(void) { Sleep(6000); return 0; }\n' >"$WINEPREFIX/wait.c"
    if "$cc" -o "$WINEPREFIX/wait.exe" "$WINEPREFIX/wait.c" 2>/dev/null && run "$setup" /S; then
        cp "$WINEPREFIX/wait.exe" "$instdir/vexhollow.exe"
        "$WINE" "$instdir/vexhollow.exe" >/dev/null 2>&1 &
        waiter=$!
        sleep 2
        "$WINE" "$instdir/uninstall.exe" /S >/dev/null 2>&1
        sleep 2  # the uninstaller's own copy gives up at once; the game still runs
        if [ -f "$instdir/README.txt" ] && [ -f "$menu/Vexhollow.lnk" ] &&
            "$WINE" reg query "$UNINSTALL_KEY" >/dev/null 2>&1; then
            ok "while the game runs the uninstaller removes nothing"
        else
            fail "the uninstaller removed files while the game was running"
        fi
        wait "$waiter"
        wineserver -w
        run "$instdir/uninstall.exe" /S
        rest=$(cd "$instdir" 2>/dev/null && find . | LC_ALL=C sort | tr '\n' ' ')
        if [ "$rest" = ". ./my-match.vxr " ]; then
            ok "once the game has ended the uninstaller removes its files (the player's file stays)"
        else
            fail "after the game ended the uninstaller left: ${rest:-nothing}"
        fi
    else
        fail "could not build the waiting stand-in or install again"
    fi
else
    echo "SKIP  the uninstaller while the game runs: no $cc to build a waiting stand-in"
fi

if [ "$failed" -ne 0 ]; then
    echo "installer_check: FAILED"
    exit 1
fi
echo "installer_check: all passed"

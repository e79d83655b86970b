# The installer and the zip.
#   installer  tests/windows/installer_check.sh SETUP.EXE: a silent install into
#              a fresh prefix of its own, the game started from there, the
#              uninstaller, and nothing left but keys.ini.
#   zip        tests/windows/zip_check.sh ZIP (its entries and licences), and the
#              goal on the zip's size (15 MB: 15,000,000 bytes, as zip_check.sh
#              counts them).

ZIP_LIMIT_MB=15

installer_checks() {
    local setup check="$HERE/installer_check.sh"
    setup=$(ls "$WINDOWS_BUILD"/vexhollow-*-windows-x64-setup.exe 2>/dev/null | head -n 1)
    if [ -z "$setup" ]; then
        fail "no installer in $WINDOWS_BUILD (vexhollow-VERSION-windows-x64-setup.exe: make windows)"
        return
    fi
    if [ ! -x "$check" ]; then
        skip "no $check yet: the installer was not tried"
        return
    fi
    if $STAND_IN; then
        skip "a stand-in game: the installer holds the real one, which needs Wine"
        return
    fi
    # Its own fresh prefix: the installer check makes one itself.
    if (unset WINEPREFIX; "$check" "$setup") >"$WORK/installer.log" 2>&1; then
        pass "$(basename "$setup"): installed, started, uninstalled, only keys.ini left ($(tail -n 1 "$WORK/installer.log"))"
    else
        fail "$(basename "$setup"): $(tail -n 5 "$WORK/installer.log" | tr '\n' ' ')"
    fi
}

# stand_in_package: the zip and the installer made by scripts/windows/package around
# tests/windows/stand_in.c instead of the game (only while the game cannot be built);
# the installer and zip steps then look at them.
stand_in_package() {
    local dir="$WORK/stand-in-build" cc=x86_64-w64-mingw32-gcc-posix
    mkdir -p "$dir"
    if ! "$cc" -O2 -s -o "$dir/vexhollow.exe" "$SOURCE/tests/windows/stand_in.c" >"$WORK/stand-in.log" 2>&1 ||
       ! "$SOURCE/scripts/windows/package" "$dir" >>"$WORK/stand-in.log" 2>&1; then
        fail "the zip and installer around a stand-in could not be made: $(tail -n 3 "$WORK/stand-in.log")"
        return 1
    fi
    pass "the zip and the installer made around a stand-in program (not the game)"
    WINDOWS_BUILD=$dir
}

zip_goal() {
    local zip size
    zip=$(ls "$WINDOWS_BUILD"/vexhollow-*-windows-x64.zip 2>/dev/null | head -n 1)
    if [ -z "$zip" ]; then
        goal FAIL "The zip at most $ZIP_LIMIT_MB MB" "no vexhollow-VERSION-windows-x64.zip in $WINDOWS_BUILD"
        return
    fi
    if [ -x "$HERE/zip_check.sh" ]; then
        if "$HERE/zip_check.sh" "$zip" >"$WORK/zip_check.log" 2>&1; then
            pass "zip_check.sh: $(grep -c '^ok' "$WORK/zip_check.log") checks of $(basename "$zip") pass"
        else
            fail "zip_check.sh: $(grep '^FAIL' "$WORK/zip_check.log" | tr '\n' ' ')"
        fi
    fi
    size=$(stat -c %s "$zip")
    if [ -n "$NO_GAME" ]; then
        goal SKIP "The zip at most $ZIP_LIMIT_MB MB" "no Windows game (a stand-in's zip: $size bytes)"
        return
    fi
    goal "$([ "$size" -le $((ZIP_LIMIT_MB * 1000000)) ] && echo PASS || echo FAIL)" \
        "The zip at most $ZIP_LIMIT_MB MB" \
        "$(basename "$zip"): $(awk -v s="$size" 'BEGIN { printf "%.2f MB (%d bytes)", s / 1e6, s }')"
}

# keys.ini on a first start, and no other file: from a console in a working
# folder whose name has a space, an apostrophe and a non-ASCII letter, the file
# there; with --desktop, %APPDATA%\vexhollow\keys.ini and nothing in the
# working folder. Each start leaves from the main menu at once (an input
# script), with the dummy video driver. The files compared: the working folder,
# the game's own folder (classic SDL would put stdout.txt there) and the
# prefix's drive C: but Windows' own folder (Wine's bookkeeping).

# files_now: every file where the game might write one, one a line.
files_now() {
    (cd "$WORK" && find "Jörg's games" exe -type f | LC_ALL=C sort)
    (cd "$WINEPREFIX" && find drive_c -path drive_c/windows -prune -o -type f -print | LC_ALL=C sort)
}

# new_files BEFORE: what files_now has more than BEFORE, one a line.
new_files() { LC_ALL=C comm -13 "$1" <(files_now); }

keys_checks() {
    local d="$WORK/Jörg's games" golden="$WORK/keys-linux/keys.ini" added want status
    mkdir -p "$d" "$WORK/keys-linux"
    printf '3 quit\n' >"$WORK/quit.script"
    # The default file as the Linux game writes it.
    (cd "$WORK/keys-linux" && SDL_VIDEODRIVER=dummy VEXHOLLOW_INPUT_SCRIPT="$WORK/quit.script" linux_run >out 2>&1)
    [ -s "$golden" ] || { fail "the Linux game wrote no keys.ini: $(cat "$WORK/keys-linux/out")"; return; }

    files_now >"$WORK/files-before"
    (cd "$d" && SDL_VIDEODRIVER=dummy VEXHOLLOW_INPUT_SCRIPT="$(winpath "$WORK/quit.script")" win_run >"$WORK/keys-console.out" 2>&1)
    status=$?
    added=$(new_files "$WORK/files-before")
    if [ "$status" = 0 ] && [ "$added" = "Jörg's games/keys.ini" ]; then
        pass "from a console: keys.ini in the working folder \"Jörg's games\", no other file"
    else
        fail "from a console: status $status, new files: $(echo "$added" | tr '\n' ';') ($(tr '\n' ' ' <"$WORK/keys-console.out"))"
    fi
    if [ -f "$d/keys.ini" ]; then
        if cmp -s <(tr -d '\r' <"$d/keys.ini") "$golden"; then
            pass "the Windows keys.ini is the Linux one$(grep -q $'\r' "$d/keys.ini" && echo ', with CR LF line ends')"
        else
            fail "the Windows keys.ini differs from the Linux one: $(diff <(tr -d '\r' <"$d/keys.ini") "$golden" | head -n 6 | tr '\n' ' ')"
        fi
    fi

    (cd "$d" && rm -f keys.ini && files_now >"$WORK/files-before" &&
        SDL_VIDEODRIVER=dummy VEXHOLLOW_INPUT_SCRIPT="$(winpath "$WORK/quit.script")" win_run --desktop >"$WORK/keys-desktop.out" 2>&1)
    status=$?
    added=$(new_files "$WORK/files-before")
    want=$(appdata_dir)
    want=${want#"$WINEPREFIX"/}
    if [ "$status" = 0 ] && [ "$added" = "$want/vexhollow/keys.ini" ]; then
        pass "with --desktop: %APPDATA%\\vexhollow\\keys.ini, no other file"
    else
        fail "with --desktop: status $status, new files: $(echo "$added" | tr '\n' ';') (wanted $want/vexhollow/keys.ini) ($(tr '\n' ' ' <"$WORK/keys-desktop.out"))"
    fi
    # A second start from the console reads the file it wrote and writes nothing.
    (cd "$d" && SDL_VIDEODRIVER=dummy VEXHOLLOW_INPUT_SCRIPT="$(winpath "$WORK/quit.script")" win_run >/dev/null 2>&1)
    files_now >"$WORK/files-before"
    (cd "$d" && SDL_VIDEODRIVER=dummy VEXHOLLOW_INPUT_SCRIPT="$(winpath "$WORK/quit.script")" win_run >"$WORK/keys-again.out" 2>&1)
    status=$?
    added=$(new_files "$WORK/files-before")
    if [ "$status" = 0 ] && [ -z "$added" ] && [ ! -s "$WORK/keys-again.out" ]; then
        pass "a second start reads keys.ini quietly and writes nothing"
    else
        fail "a second start: status $status, new files '$added', said '$(cat "$WORK/keys-again.out")'"
    fi
}

# The game in a window, in a private X server (1280 x 1024, so that a frame
# around the window would fit):
#   - the main menu: the game's 1024 x 768 drawing area, found from its window
#     (xdotool, xwininfo) and cut out of a screenshot of the whole screen,
#     once it holds still, must equal the Linux game's pixel for pixel;
#   - tests/data/replays/busy.vxr played in the window with the frame-rate log
#     (VEXHOLLOW_FPS_LOG): the frame rate of play, as tests/e2e reads it
#     (frames over milliseconds of the "playing" lines), the first second left
#     out as it holds the start. The goal: at least 29 frames a second.

MENU_BG="193,205,193"
MIN_FPS=29

# start_windowed NAME RUNNER ARGS...: the game in $WORK/NAME, in the background
# (GAME_PID), its output in $WORK/NAME/out.
start_windowed() {
    local name=$1 runner=$2
    shift 2
    local cmd
    mkdir -p "$WORK/$name"
    if [ "$runner" = win_run ]; then cmd=("${WIN_CMD[@]}"); else cmd=("${LINUX_CMD[@]}"); fi
    (cd "$WORK/$name" && exec "${cmd[@]}" "$@" >out 2>&1) &
    GAME_PID=$!
    BACKGROUND="${BACKGROUND:-} $GAME_PID"
}

# wait_gone SECONDS: the game ends in time (else it is stopped); its status
# in GONE.
wait_gone() {
    local deadline=$((SECONDS + $1))
    while kill -0 "$GAME_PID" 2>/dev/null; do
        if [ $SECONDS -ge $deadline ]; then
            kill "$GAME_PID" 2>/dev/null
            wait "$GAME_PID" 2>/dev/null
            GONE=timeout
            return
        fi
        sleep 0.2
    done
    wait "$GAME_PID"
    GONE=$?
}

# menu_shot NAME: waits for the main menu of the game started as NAME and saves
# its drawing area, once two screenshots half a second apart agree, as
# $WORK/NAME/menu.png; then chooses "exit" (down twice, Return).
menu_shot() {
    local name=$1 area x y deadline=$((SECONDS + 60)) a="$WORK/$1/shot-a.png" b="$WORK/$1/shot-b.png"
    until area=$(game_area); do
        kill -0 "$GAME_PID" 2>/dev/null || { fail "$name: the game ended without a window: $(head -c 300 "$WORK/$name/out")"; return 1; }
        [ $SECONDS -lt $deadline ] || { fail "$name: no 1024 x 768 Vexhollow window within 60 s"; return 1; }
        sleep 0.3
    done
    read -r x y <<<"$area"
    while :; do
        [ $SECONDS -lt $deadline ] || { fail "$name: no steady main menu within 60 s (last: $a)"; return 1; }
        sleep 0.5
        grab_area "$a" "$x" "$y" || continue
        [ "$(pixel "$a" 10 10)" = "$MENU_BG" ] || continue
        sleep 0.5
        grab_area "$b" "$x" "$y" || continue
        [ "$(differing "$a" "$b")" = 0 ] && break
    done
    cp "$b" "$WORK/$name/menu.png"
    say "$name: the main menu at ($x, $y)"
    local id
    id=$(xdotool search --onlyvisible --name '^Vexhollow$' 2>/dev/null | head -n 1)
    [ -n "$id" ] && timeout 5 xdotool windowfocus "$id" 2>/dev/null
    timeout 20 xdotool key --delay 150 Down Down Return 2>/dev/null
}

window_checks() {
    start_xvfb || return
    local linux_status win_status

    start_windowed menu-linux linux_run --windowed --mute
    menu_shot menu-linux
    wait_gone 20
    linux_status=$GONE
    start_windowed menu-windows win_run --windowed --mute
    menu_shot menu-windows
    wait_gone 20
    win_status=$GONE
    [ "$win_status" = 0 ] || say "(the Windows game ended with status $win_status after \"exit\" was chosen: $(head -c 300 "$WORK/menu-windows/out"))"
    [ "$linux_status" = 0 ] || say "(the Linux game ended with status $linux_status after \"exit\" was chosen)"
    if [ -f "$WORK/menu-linux/menu.png" ] && [ -f "$WORK/menu-windows/menu.png" ]; then
        local n
        n=$(differing "$WORK/menu-linux/menu.png" "$WORK/menu-windows/menu.png")
        if [ "$n" = 0 ]; then
            pass "the main menu in a window: the same 1024 x 768 pixels as Linux's"
        else
            compare "$WORK/menu-linux/menu.png" "$WORK/menu-windows/menu.png" "$WORK/menu-difference.png" 2>/dev/null
            fail "the main menu in a window: $n of 786432 pixels differ from Linux's (menu-linux/menu.png, menu-windows/menu.png, menu-difference.png kept)"
        fi
    fi

    # busy.vxr in the window, with the frame-rate log.
    cp "$SOURCE/tests/data/replays/busy.vxr" "$WORK/busy.vxr"
    VEXHOLLOW_FPS_LOG="$(winpath "$WORK/fps.log")" start_windowed busy-windows win_run --windowed --mute --play "$(winpath "$WORK/busy.vxr")"
    wait_gone 150
    win_status=$GONE
    [ "$win_status" = 0 ] || fail "busy.vxr in a window: status $win_status: $(head -c 300 "$WORK/busy-windows/out")"
    local fps
    fps=$(tr -d '\r' <"$WORK/fps.log" 2>/dev/null | awk '
        $1 == "fps" && $8 == "playing" { if (++n == 1) next; frames += $4; ms += $6 }
        END { if (n >= 3 && ms > 0) printf "%.1f %d %.1f\n", frames * 1000 / ms, frames, ms / 1000 }')
    if [ -z "$fps" ]; then
        fail "busy.vxr in a window: no frame rate in the log: $(head -c 300 "$WORK/fps.log" 2>/dev/null)"
        goal FAIL "Under Wine in a window, playing tests/data/replays/busy.vxr: at least $MIN_FPS frames a second (the FPS log)" "no figure"
    else
        local rate frames seconds
        read -r rate frames seconds <<<"$fps"
        say "busy.vxr in a window: $rate frames a second ($frames frames in $seconds s of play)"
        goal "$(awk -v r="$rate" -v m="$MIN_FPS" 'BEGIN { print (r >= m ? "PASS" : "FAIL") }')" \
            "Under Wine in a window, playing tests/data/replays/busy.vxr: at least $MIN_FPS frames a second (the FPS log)" \
            "$rate fps ($frames frames in $seconds s)"
    fi
    stop_xvfb
}

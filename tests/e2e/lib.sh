# What the window tests share, sourced by them: a private X server, and the
# game they start (its process id in GAME_PID, its output in $WORK/game.log).
# They use the caller's WORK, TIMEOUT, fail and step.
#
# start_xvfb: starts Xvfb on a display it picks itself (-displayfd, so tests
# running at the same time never collide), waits up to $TIMEOUT seconds for
# it, exports DISPLAY and sets XVFB_PID for the caller's cleanup.
#
# -noreset: without it the server resets when its last client leaves, and SDL
# 1.2 opens the display twice, so about one start in ten fails with "Couldn't
# open X11 display".
start_xvfb() {
    Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    local deadline=$((SECONDS + TIMEOUT))
    until [ -s "$WORK/display" ]; do
        kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
        [ $SECONDS -lt $deadline ] || fail "Xvfb gave no display number within ${TIMEOUT}s"
        sleep 0.1
    done
    export DISPLAY=":$(tr -dc 0-9 <"$WORK/display")"
    step "Xvfb on $DISPLAY"
}

# stop_xvfb: for the caller's cleanup; stops only the server start_xvfb started.
stop_xvfb() {
    if [ -n "${XVFB_PID:-}" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
    fi
}

# stop_game: for cleanup; stops only the game this script started.
stop_game() {
    if [ -n "${GAME_PID:-}" ] && kill -0 "$GAME_PID" 2>/dev/null; then
        kill "$GAME_PID" 2>/dev/null
        sleep 0.2
        kill -9 "$GAME_PID" 2>/dev/null
    fi
    GAME_PID=""
}

# wait_exit WHAT SECONDS: the game ends by itself, with status 0, in time.
wait_exit() {
    local deadline=$((SECONDS + $2))
    while kill -0 "$GAME_PID" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "$1 did not end within $2 s"
        sleep 0.1
    done
    wait "$GAME_PID"
    local status=$?
    GAME_PID=""
    [ "$status" -eq 0 ] || fail "$1 ended with status $status: $(cat "$WORK/game.log")"
}

#!/bin/bash
# End-to-end, the computer players: the game started with --computer 2 in the
# real window (a virtual X server), a new game chosen from the menu with a real
# key press; player 2 must move and whip on its own (its pad, number 7, in the
# recording) while nobody touches player 2's keys; the recorded match must then
# play back headless, without any computer, to the digest it was recorded with.
#
#   tests/e2e/computer.sh path/to/vexhollow path/to/replay_pads
#
# Every wait is bounded (E2E_TIMEOUT seconds, default 30); everything it
# starts is stopped on the way out, by process id.
set -u

GAME=$(readlink -f "${1:?usage: computer.sh GAME REPLAY_PADS}")
PADS=$(readlink -f "${2:?usage: computer.sh GAME REPLAY_PADS}")
TIMEOUT=${E2E_TIMEOUT:-30}
BG="193,205,193"   # menu background

fail() {
    echo "e2e-computer: FAIL: $*" >&2
    if [ -n "${WORK:-}" ] && [ -d "$WORK" ]; then
        keep=$(mktemp -d /tmp/vexhollow-e2e-computer-failed-XXXXXX)
        cp -r "$WORK"/. "$keep"/ 2>/dev/null
        echo "e2e-computer: the run's files kept in $keep" >&2
    fi
    exit 1
}
step() { echo "e2e-computer: $*"; }

for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps --test installs it; make test runs it)"
done
[ -x "$GAME" ] || fail "no game executable at $GAME"
[ -x "$PADS" ] || fail "no replay_pads at $PADS"

WORK=$(mktemp -d /tmp/vexhollow-e2e-computer-XXXXXX)
XVFB_PID=""
GAME_PID=""

. "$(dirname "$(readlink -f "$0")")/lib.sh"
cleanup() {
    stop_game
    stop_xvfb
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

start_xvfb
key() { timeout 20 xdotool key --delay 150 "$@" || fail "xdotool could not send $*"; }

cd "$WORK" || fail "no work directory"
# Seed 7 brings zombies to player 2 within 6 s, so it has whipped several times
# long before the 16 s are up; with seed 5 it first whipped a zombie only after
# about 18 s, and a 16 s run could see no more than one release.
SDL_AUDIODRIVER=dummy "$GAME" --windowed --computer 2 --role rival --skill hard --seed 7 \
    --record "$WORK/match.vxr" >"$WORK/game.log" 2>&1 &
GAME_PID=$!
timeout "$TIMEOUT" xdotool search --sync --name '^Vexhollow$' >/dev/null || fail "no Vexhollow window within ${TIMEOUT}s"
deadline=$((SECONDS + TIMEOUT))
until [ "$(timeout 20 import -window root -crop 1x1+10+10 -depth 8 txt:- 2>/dev/null | grep -o '([0-9,]*)' | head -1 | tr -d '() ')" = "$BG" ]; do
    [ $SECONDS -lt $deadline ] || fail "no menu within ${TIMEOUT}s"
    sleep 0.2
done
step "menu up"
key Return                                # new game
sleep 16                                  # player 2 plays on its own; nobody touches its keys
key Escape                                # pause
sleep 0.3
key Down Down Down Return                 # exit
wait_exit "the match" "$TIMEOUT"
[ -s "$WORK/match.vxr" ] || fail "no replay file written"

pads=$("$PADS" "$WORK/match.vxr") || fail "replay_pads could not read the recording"
echo "$pads" | grep -qx "computer seats 2" || fail "the recording does not say the computer held seat 2: $pads"
line=$(echo "$pads" | grep '^pad 7 ') || fail "player 2's computer pad sent nothing: $pads"
read -r _ _ _ moves _ presses _ releases <<<"$line"
[ "$moves" -ge 3 ] || fail "player 2 hardly moved: $line"
[ "$releases" -ge 2 ] || fail "player 2 did not whip: $line"
! echo "$pads" | grep -q '^pad [0-5] ' || fail "a real pad shows up in the recording: $pads"
step "ok: player 2 moved ($moves times) and let go of attack ($releases times) on its own"

# Played back headless, with no computer, to the digest it was recorded with.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 "$GAME" --play "$WORK/match.vxr" --headless \
    >"$WORK/play.out" 2>"$WORK/play.err" || fail "the playback failed: $(cat "$WORK/play.err")"
[ ! -s "$WORK/play.err" ] || fail "the playback said: $(cat "$WORK/play.err")"
grep -q '^frames [0-9]* digest [0-9a-f]*$' "$WORK/play.out" || fail "the playback printed: $(cat "$WORK/play.out")"
step "ok: the recording plays back headless to its digest ($(cat "$WORK/play.out"))"
echo "e2e-computer: PASS"

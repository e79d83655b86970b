#!/bin/bash
# End-to-end replay: a short session recorded in the real game window (a
# virtual X server, real key presses), then played back in the real window.
# Both runs save the screen at the same frame numbers (VEXHOLLOW_SAVE_FRAMES);
# every picture of the playback must equal the recording's, byte for byte.
# Last, Escape must end a playback early.
#
#   tests/e2e/replay.sh path/to/vexhollow
#
# Every wait is bounded (E2E_TIMEOUT seconds, default 30); everything it
# starts is stopped on the way out, by process id.
set -u

GAME=$(readlink -f "${1:?usage: replay.sh GAME}")
TIMEOUT=${E2E_TIMEOUT:-30}
BG="193,205,193"   # menu background

fail() {
    echo "e2e-replay: FAIL: $*" >&2
    if [ -n "${WORK:-}" ] && [ -d "$WORK" ]; then
        keep=$(mktemp -d /tmp/vexhollow-e2e-replay-failed-XXXXXX)
        cp -r "$WORK"/. "$keep"/ 2>/dev/null
        echo "e2e-replay: the runs' files kept in $keep" >&2
    fi
    exit 1
}
step() { echo "e2e-replay: $*"; }

for tool in Xvfb xdotool import compare; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps --test installs it; make test runs it)"
done
[ -x "$GAME" ] || fail "no game executable at $GAME"

WORK=$(mktemp -d /tmp/vexhollow-e2e-replay-XXXXXX)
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

# Every 15th frame up to 1500: more than the session lasts.
FRAMES=$(seq -s, 15 15 1500)

wait_window() {
    timeout "$TIMEOUT" xdotool search --sync --name '^Vexhollow$' >/dev/null || fail "no Vexhollow window within ${TIMEOUT}s"
}
key() { timeout 20 xdotool key --delay 150 "$@" || fail "xdotool could not send $*"; }
hold() { timeout 20 xdotool keydown "$1" && sleep "$2" && timeout 20 xdotool keyup "$1" || fail "xdotool could not hold $1"; }

# ---- record ------------------------------------------------------------------

cd "$WORK" || fail "no work directory"
mkdir -p recorded played
VEXHOLLOW_SAVE_FRAMES=$FRAMES VEXHOLLOW_SAVE_DIR="$WORK/recorded" SDL_AUDIODRIVER=dummy \
    "$GAME" --record "$WORK/session.vxr" >"$WORK/game.log" 2>&1 &
GAME_PID=$!
wait_window
deadline=$((SECONDS + TIMEOUT))
until [ "$(timeout 20 import -window root -crop 1x1+10+10 -depth 8 txt:- 2>/dev/null | grep -o '([0-9,]*)' | head -1 | tr -d '() ')" = "$BG" ]; do
    [ $SECONDS -lt $deadline ] || fail "no menu within ${TIMEOUT}s"
    sleep 0.2
done
step "recording: menu up"
key Return                               # new game
hold d 0.7                               # player 1 walks east
hold Up 0.5                              # player 2 walks north
timeout 5 xdotool keydown Alt_L && sleep 0.6 && timeout 5 xdotool keyup Alt_L   # charge and whip
key Escape                               # pause
sleep 0.4
key Return                               # resume
hold s 0.4
key Escape
sleep 0.3
key Down Down Down Return                # exit
wait_exit "the recording" "$TIMEOUT"
[ -s "$WORK/session.vxr" ] || fail "no replay file written"
step "recorded $(stat -c %s "$WORK/session.vxr") bytes, $(ls recorded | wc -l) pictures"

# ---- play back in the window -------------------------------------------------------

VEXHOLLOW_SAVE_FRAMES=$FRAMES VEXHOLLOW_SAVE_DIR="$WORK/played" SDL_AUDIODRIVER=dummy \
    "$GAME" --play "$WORK/session.vxr" >"$WORK/game.log" 2>&1 &
GAME_PID=$!
wait_exit "the playback" 120
[ ! -s "$WORK/game.log" ] || fail "the playback said: $(cat "$WORK/game.log")"

recorded=$(cd recorded && ls | sort)
played=$(cd played && ls | sort)
[ "$recorded" = "$played" ] || fail "the playback saved other frames than the recording"
n=$(echo "$recorded" | wc -w)
[ "$n" -ge 8 ] || fail "only $n frames compared; the session is too short"
for f in $recorded; do
    if ! cmp -s "recorded/$f" "played/$f"; then
        diff=$(compare -metric AE "recorded/$f" "played/$f" null: 2>&1)
        fail "$f differs between recording and playback ($diff pixels)"
    fi
done
step "ok: $n frames identical in recording and playback"

# ---- Escape ends a playback ------------------------------------------------------------

SDL_AUDIODRIVER=dummy "$GAME" --play "$WORK/session.vxr" >"$WORK/game.log" 2>&1 &
GAME_PID=$!
wait_window
sleep 1
key Escape
wait_exit "the playback after Escape" 10
step "ok: Escape ends a playback"
echo "e2e-replay: PASS"

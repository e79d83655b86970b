#!/bin/bash
# End-to-end: the real game in a real (virtual) X server, driven by real key
# presses and checked on screenshots of the whole screen.
#
#   tests/e2e/run.sh path/to/vexhollow path/to/assets
#
# E2E_SDL_LIB=dir runs the same executable with LD_LIBRARY_PATH=dir, so that
# the libSDL-1.2.so.0 found there (sdl12-compat, see sdl12-compat.sh) is the
# one it loads; the test checks that it really was. Either way the game logs
# its frame rate and the test fails when play runs below E2E_MIN_FPS (25).
#
# Every wait is bounded (E2E_TIMEOUT seconds, default 30), so a slow machine
# only makes the test slower; everything it starts is killed on the way out.
# E2E_KEEP=dir keeps the screenshots of a passing run.
set -u

GAME=$(readlink -f "${1:?usage: run.sh GAME ASSETS}")
ASSETS=$(readlink -f "${2:?usage: run.sh GAME ASSETS}")
TIMEOUT=${E2E_TIMEOUT:-30}
SDL_LIB=${E2E_SDL_LIB:+$(readlink -f "$E2E_SDL_LIB")}
MIN_FPS=${E2E_MIN_FPS:-25}

BG="193,205,193"        # menu and credits background
BLACK="0,0,0"           # highlighted menu item, titles
ORANGE="170,85,0"       # the other menu items, credits headings
NAME="255,229,213"      # player names in the heads-up display
WHITE="255,255,255"     # wave countdown

fail() {
    echo "e2e: FAIL: $*" >&2
    if [ -n "${WORK:-}" ] && [ -d "$WORK" ]; then
        keep=$(mktemp -d /tmp/vexhollow-e2e-failed-XXXXXX)
        cp "$WORK"/*.png "$WORK"/game.log "$WORK"/fps*.log "$keep"/ 2>/dev/null
        echo "e2e: screenshots and the game's output kept in $keep" >&2
    fi
    exit 1
}
step() { echo "e2e: $*"; }

for tool in Xvfb xdotool import convert compare; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps --test installs it; make test runs it)"
done
[ -x "$GAME" ] || fail "no game executable at $GAME"
[ -f "$ASSETS/map01.png" ] || fail "no arena picture in $ASSETS"
if [ -n "$SDL_LIB" ]; then
    [ -e "$SDL_LIB/libSDL-1.2.so.0" ] || fail "no libSDL-1.2.so.0 in $SDL_LIB"
fi

WORK=$(mktemp -d /tmp/vexhollow-e2e-XXXXXX)
XVFB_PID=""
GAME_PID=""

. "$(dirname "$(readlink -f "$0")")/lib.sh"
cleanup() {
    # Only what this script started, by process id.
    stop_game
    stop_xvfb
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# ---- the X server ------------------------------------------------------------

start_xvfb

# ---- screenshots and pixels --------------------------------------------------

SHOT=0
shot() {   # shot NAME: grabs the whole screen into $WORK/NAME.png
    SHOT=$((SHOT + 1))
    timeout 20 import -window root "$WORK/$1.png" 2>/dev/null || return 1
}

# count FILE X Y W H RGB: pixels of exactly that colour in the box.
count() {
    convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -alpha off -depth 8 -format %c histogram:info:- 2>/dev/null |
        awk -v want="(${6})" '{ n = $1; sub(":", "", n); if ($2 == want) total += n } END { print total + 0 }'
}

pixel() {   # pixel FILE X Y -> "r,g,b"
    convert "$1" -alpha off -depth 8 -format "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info: 2>/dev/null
}

# differing FILE1 FILE2 X Y W H: how many pixels of the box differ.
differing() {
    local a="$WORK/crop-a.png" b="$WORK/crop-b.png"
    convert "$1" -crop "${5}x${6}+${3}+${4}" +repage -alpha off "$a" 2>/dev/null
    convert "$2" -crop "${5}x${6}+${3}+${4}" +repage -alpha off "$b" 2>/dev/null
    compare -metric AE "$a" "$b" null: 2>&1 | awk '{ printf "%d\n", $1 }'
}

# Menu item boxes: 72-point text with its top-left corner at (100, y).
item_box() { echo "100 $1 420 90"; }
highlighted() { [ "$(count "$1" $(item_box "$2") "$BLACK")" -gt 50 ] && [ "$(count "$1" $(item_box "$2") "$ORANGE")" -eq 0 ]; }
plain() { [ "$(count "$1" $(item_box "$2") "$ORANGE")" -gt 50 ] && [ "$(count "$1" $(item_box "$2") "$BLACK")" -eq 0 ]; }
absent() { [ "$(count "$1" $(item_box "$2") "$BG")" -eq $((420 * 90)) ]; }

# Screens the test waits for; each is a test on one screenshot.
is_main_menu() {     # FILE SELECTED_Y: background, title, no resume, one item black
    local f=$1 sel=$2 y
    [ "$(pixel "$f" 10 10)" = "$BG" ] || return 1
    [ "$(count "$f" 200 50 500 110 "$BLACK")" -gt 100 ] || return 1   # the title
    absent "$f" 200 || return 1
    for y in 350 450 550; do
        if [ "$y" = "$sel" ]; then highlighted "$f" "$y" || return 1; else plain "$f" "$y" || return 1; fi
    done
}
is_paused_menu() {   # FILE SELECTED_Y: "resume" shown, one item black, the rest orange
    local f=$1 sel=$2 y
    [ "$(pixel "$f" 10 10)" = "$BG" ] || return 1
    for y in 200 350 450 550; do
        if [ "$y" = "$sel" ]; then highlighted "$f" "$y" || return 1; else plain "$f" "$y" || return 1; fi
    done
}
credits_title() { [ "$(pixel "$1" 10 10)" = "$BG" ] && [ "$(count "$1" 300 25 500 110 "$BLACK")" -gt 100 ]; }
is_credits_1() {     # "team" and "tileset" headings; a black source line at y 400
    credits_title "$1" && [ "$(count "$1" 100 160 300 40 "$ORANGE")" -gt 20 ] &&
        [ "$(count "$1" 100 600 300 40 "$ORANGE")" -gt 20 ] &&
        [ "$(count "$1" 100 402 300 16 "$BLACK")" -gt 20 ] && [ "$(count "$1" 100 402 300 16 "$ORANGE")" -eq 0 ]
}
is_credits_2() {     # "music" heading; an orange label at y 400; source lines down to y 650
    credits_title "$1" && [ "$(count "$1" 100 180 300 40 "$ORANGE")" -gt 20 ] &&
        [ "$(count "$1" 100 402 300 16 "$ORANGE")" -gt 20 ] && [ "$(count "$1" 100 402 300 16 "$BLACK")" -eq 0 ] &&
        [ "$(count "$1" 100 650 900 25 "$BLACK")" -gt 10 ]
}
is_credits_3() {     # "fonts" heading and nothing below the three font lines
    credits_title "$1" && [ "$(count "$1" 100 180 300 40 "$ORANGE")" -gt 20 ] &&
        [ "$(count "$1" 0 340 1024 428 "$BG")" -eq $((1024 * 428)) ]
}
is_credits_4() {     # the sponsor picture at (220, 250), 600 x 450
    credits_title "$1" && [ "$(count "$1" 220 250 600 450 "$BG")" -lt $((600 * 450 / 2)) ] &&
        [ "$(count "$1" 0 250 210 450 "$BG")" -eq $((210 * 450)) ]
}
# A frame of play: the arena picture below the heads-up display, and the display.
ARENA="$WORK/arena.png"
convert "$ASSETS/map01.png" -alpha off "$ARENA" 2>/dev/null || fail "cannot read $ASSETS/map01.png"
is_game_frame() {
    local f=$1 diff
    [ "$(pixel "$f" 10 10)" != "$BG" ] || return 1
    # Bodies and hints cover a little of the arena; the rest is the picture itself.
    diff=$(differing "$f" "$ARENA" 0 100 1024 668) || return 1
    [ "$diff" -lt $((1024 * 668 / 10)) ] || return 1
    [ "$(count "$f" 35 10 180 30 "$NAME")" -gt 20 ] || return 1      # "Mr. Rex K."
    [ "$(count "$f" 685 10 180 30 "$NAME")" -gt 20 ] || return 1     # "Mr. Osric V."
    [ "$(count "$f" 400 10 250 30 "$WHITE")" -gt 20 ] || return 1    # "more zombies in %d"
    # Hearts and the charge bar frame are not the arena picture.
    [ "$(differing "$f" "$ARENA" 30 40 270 26)" -gt 1000 ] || return 1
    [ "$(differing "$f" "$ARENA" 35 70 300 16)" -gt 500 ] || return 1
}

not_menu() { [ "$(pixel "$1" 10 10)" != "$BG" ]; }

# wait_for NAME TEST ARGS...: screenshots until TEST passes on one, or fails.
wait_for() {
    local name=$1 deadline=$((SECONDS + TIMEOUT))
    shift
    while :; do
        kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended while waiting for $name"
        if shot "$name" && "$@" "$WORK/$name.png" "${EXTRA[@]}"; then
            step "ok: $name"
            return 0
        fi
        [ $SECONDS -lt $deadline ] || fail "no $name within ${TIMEOUT}s (last screenshot: $name.png)"
        sleep 0.3
    done
}
EXTRA=()

key() { timeout 20 xdotool key --delay 120 "$@" || fail "xdotool could not send $*"; }

# ---- the game ------------------------------------------------------------------

# start_game [OPTIONS...]: the game in $WORK, its frame rate logged to fps.log.
start_game() {
    cd "$WORK" || fail "no work directory"
    if [ -n "$SDL_LIB" ]; then
        LD_LIBRARY_PATH="$SDL_LIB${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
            SDL_AUDIODRIVER=dummy VEXHOLLOW_FPS_LOG="$WORK/fps.log" "$GAME" "$@" >"$WORK/game.log" 2>&1 &
    else
        SDL_AUDIODRIVER=dummy VEXHOLLOW_FPS_LOG="$WORK/fps.log" "$GAME" "$@" >"$WORK/game.log" 2>&1 &
    fi
    GAME_PID=$!
    timeout "$TIMEOUT" xdotool search --sync --name '^Vexhollow$' >/dev/null ||
        fail "no Vexhollow window within ${TIMEOUT}s"
    step "window up"
    # The class the desktop entry names (StartupWMClass), whatever SDL would take.
    xdotool search --classname '^vexhollow$' >/dev/null && xdotool search --class '^vexhollow$' >/dev/null ||
        fail "the window's class (WM_CLASS) is not vexhollow"
    check_sdl_library
}

# The SDL 1.2 library the running game mapped is the one asked for.
check_sdl_library() {
    local lib
    lib=$(grep -o '/[^ ]*/libSDL-1\.2\.so[^ ]*' "/proc/$GAME_PID/maps" | sort -u | head -1)
    [ -n "$lib" ] || fail "the game has no libSDL-1.2 mapped"
    if [ -n "$SDL_LIB" ]; then
        [ "$(dirname "$lib")" = "$SDL_LIB" ] || fail "the game loaded $lib, not the one in $SDL_LIB"
    else
        case "$lib" in *sdl12-compat*) fail "the game loaded $lib, not classic SDL 1.2" ;; esac
    fi
    step "SDL 1.2 library: $(readlink -f "$lib")"
}

# Processor time the game has used so far, in clock ticks (user + system).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$GAME_PID/stat"; }

# measure_fps SECONDS: plays on untouched for that long, then reads the lines
# the game logged meanwhile; fails when play ran below MIN_FPS on average.
# The share of a core the game used is printed, not judged (machines differ).
measure_fps() {
    local before ticks0 ticks1 t0=$EPOCHREALTIME
    before=$(wc -l <"$WORK/fps.log" 2>/dev/null || echo 0)
    ticks0=$(cpu_ticks)
    sleep "$1"
    ticks1=$(cpu_ticks)
    awk -v t="$((ticks1 - ticks0))" -v hz="$(getconf CLK_TCK)" -v s0="$t0" -v s1="$EPOCHREALTIME" \
        'BEGIN { printf "e2e: the game used %.0f %% of a core\n", 100 * t / hz / (s1 - s0) }'
    tail -n +$((before + 1)) "$WORK/fps.log" >"$WORK/fps-window.log" 2>/dev/null
    awk -v min="$MIN_FPS" '
        $8 == "playing" { frames += $4; ms += $6; n++ }
        END {
            if (n < 2) { print "e2e: only " n " seconds of play in the frame-rate log"; exit 1 }
            fps = frames * 1000 / ms
            printf "e2e: frame rate in play: %.1f fps over %.1f s (%d frames)\n", fps, ms / 1000, frames
            exit !(fps >= min)
        }' "$WORK/fps-window.log" || fail "play ran below $MIN_FPS frames a second: $(tr '\n' ';' <"$WORK/fps-window.log")"
}

start_game

EXTRA=(350); wait_for main-menu is_main_menu
key Down
EXTRA=(450); wait_for main-menu-credits is_main_menu
key Return; EXTRA=(); wait_for credits-1 is_credits_1
key Return; wait_for credits-2 is_credits_2
key Return; wait_for credits-3 is_credits_3
key Return; wait_for credits-4 is_credits_4
key Return
EXTRA=(450); wait_for menu-after-credits is_main_menu
key Up
EXTRA=(350); wait_for main-menu-again is_main_menu

# New game. Player 1 stands on tile (3, 20), centre (112, 656); the first
# zombies come 5 s later, so the walk is done at once and the frame checked after.
key Return
EXTRA=(); wait_for game-started not_menu
# That first frame of play is the frame before the walk: one screenshot less
# before the zombies come.
cp "$WORK/game-started.png" "$WORK/walk-before.png"
timeout 5 xdotool keydown d && sleep 0.8 && timeout 5 xdotool keyup d || fail "xdotool could not hold d"
sleep 0.2
shot walk-after || fail "no screenshot"
is_game_frame "$WORK/walk-before.png" || fail "the first frame of play is not the arena with the heads-up display (walk-before.png)"
step "ok: game frame"
home_before=$(differing "$WORK/walk-before.png" "$ARENA" 96 640 32 32)
home_after=$(differing "$WORK/walk-after.png" "$ARENA" 96 640 32 32)
east_after=$(differing "$WORK/walk-after.png" "$ARENA" 144 624 256 64)
step "player 1 pixels off the arena: home $home_before -> $home_after, east of home after $east_after"
[ "$home_before" -gt 100 ] || fail "player 1 not drawn on its home tile"
[ "$home_after" -lt $((home_before / 3)) ] || fail "player 1 did not leave its home tile when d was held"
[ "$east_after" -gt 100 ] || fail "player 1 is not east of its home tile after walking"
measure_fps 4

key Escape
EXTRA=(200); wait_for paused-menu is_paused_menu
key Down Down Down
EXTRA=(550); wait_for paused-menu-exit is_paused_menu
key Return

# "exit" ends the process with status 0.
wait_exit "the game, after \"exit\"," "$TIMEOUT"
step "ok: exit status 0"
[ -f "$WORK/keys.ini" ] || fail "no keys.ini written"
lines=$(wc -l <"$WORK/keys.ini")
[ "$lines" -eq 250 ] || fail "keys.ini has $lines lines, not 250"
step "ok: keys.ini has 250 lines"

# ==== a window, and F11 ==============================================================
# The game again, started --windowed. F11 in play must leave the same game on the
# screen (player 1 where it walked to, the arena and the heads-up display), F11 in
# the paused menu the same menu; "resume" then goes back to that game.

# How the game's windows look, for the log: classic SDL 1.2 draws into a child of
# the "Vexhollow" window when windowed and moves that child into a window of its
# own for full screen; other libraries do it their own way, so this is reported,
# not checked.
window_report() {
    step "$1: $(timeout 10 xwininfo -root -tree 2>/dev/null | awk '
        /^     0x/ { top = $0; sub(/^ +/, "", top) }
        /^        0x/ { print "drawing window inside " top; found = 1; exit }
        END { if (!found) print "no child windows (the top-level window is drawn into)" }')"
}

step "---- started --windowed"
start_game --windowed
EXTRA=(350); wait_for windowed-menu is_main_menu
window_report "windowed"

key Return
EXTRA=(); wait_for windowed-game not_menu
# The first zombies come 5 s after the new game: walk, F11 and both screenshots
# are done before, with no waiting loop in between.
timeout 5 xdotool keydown d && sleep 0.8 && timeout 5 xdotool keyup d || fail "xdotool could not hold d"
sleep 0.2
shot before-f11 || fail "no screenshot"
key F11
sleep 0.5
shot after-f11 || fail "no screenshot"
is_game_frame "$WORK/before-f11.png" || fail "no frame of play in the window (before-f11.png)"
east_before=$(differing "$WORK/before-f11.png" "$ARENA" 144 624 256 64)
[ "$east_before" -gt 100 ] || fail "player 1 is not east of its home tile after walking (before-f11.png)"
if ! is_game_frame "$WORK/after-f11.png"; then
    EXTRA=(); wait_for after-f11-again is_game_frame
    cp "$WORK/after-f11-again.png" "$WORK/after-f11.png"
fi
window_report "after F11 in play"
# Player 1 stands about 60 px east of its home tile centre (112, 656).
moved=$(differing "$WORK/before-f11.png" "$WORK/after-f11.png" 128 608 128 96)
home_after=$(differing "$WORK/after-f11.png" "$ARENA" 96 640 32 32)
step "around player 1, pixels that changed over F11: $moved; off the arena on its home tile: $home_after"
[ "$moved" -lt 50 ] || fail "player 1 is not as it was before F11 (before-f11.png, after-f11.png)"
[ "$home_after" -lt $((east_before / 3)) ] || fail "player 1 is back on its home tile after F11"

key Escape
EXTRA=(200); wait_for paused-before-f11 is_paused_menu
key F11
wait_for paused-after-f11 is_paused_menu
window_report "after F11 in the paused menu"
key Return
EXTRA=(); wait_for resumed is_game_frame
[ "$(differing "$WORK/resumed.png" "$ARENA" 144 624 256 64)" -gt 100 ] ||
    fail "after resuming, player 1 is not where it walked to (resumed.png)"
step "ok: the same game after F11 in play and in the paused menu"

key Escape
EXTRA=(200); wait_for paused-to-exit is_paused_menu
key Down Down Down Return
wait_exit "the windowed game, after \"exit\"," "$TIMEOUT"
step "ok: windowed game exit status 0"

if [ -n "${E2E_KEEP:-}" ]; then
    mkdir -p "$E2E_KEEP" && cp "$WORK"/*.png "$E2E_KEEP"/ && step "screenshots kept in $E2E_KEEP"
fi
echo "e2e: PASS"

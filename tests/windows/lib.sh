# What the Windows tests share, sourced by tests/windows/run.sh: the private Wine
# prefix, running the Windows game (win_run) and the Linux game (linux_run), the
# verdict of each check, the time of each step, and the goals.
#
# The Windows side is whatever VX_WIN_EXE names. While no Windows build exists a
# Linux executable can stand in (VX_WIN_EXE=build/vexhollow): it then runs
# directly, in the same folders and with the same environment, so the harness
# itself can be tried; the line "windows: STAND-IN" says so on every run.

# ---- verdicts and times --------------------------------------------------------

RESULTS=""        # "PASS|FAIL|SKIP<TAB>area<TAB>what" lines
STEP_TIMES=""     # "name<TAB>seconds" lines
GOALS=""          # "PASS|FAIL|SKIP<TAB>goal<TAB>figure" lines
FAILURES=0
AREA=""

say() { echo "windows: ${AREA:+$AREA: }$*"; }

# pass WHAT / fail WHAT / skip WHAT: one verdict, printed now and again at the end.
# (One line each: line breaks in what a game printed become " | ".)
oneline() { local m="$*"; m=${m//$'\r'/}; printf '%s' "${m//$'\n'/ | }"; }
pass() { say "ok: $*"; RESULTS+="PASS	$AREA	$(oneline "$*")"$'\n'; }
fail() {
    say "FAIL: $*" >&2
    RESULTS+="FAIL	$AREA	$(oneline "$*")"$'\n'
    FAILURES=$((FAILURES + 1))
}
skip() { say "SKIP: $*"; RESULTS+="SKIP	$AREA	$(oneline "$*")"$'\n'; }

# goal VERDICT TEXT FIGURE
goal() { GOALS+="$1	$2	$3"$'\n'; [ "$1" = FAIL ] && FAILURES=$((FAILURES + 1)); return 0; }

# check WHAT COMMAND...: pass when the command succeeds, fail when not.
check() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# timed NAME FUNCTION: runs one step and keeps its time.
timed() {
    local name=$1 t0=$EPOCHREALTIME
    AREA=$name
    shift
    "$@"
    local s
    s=$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
    STEP_TIMES+="$name	$s"$'\n'
    say "done in $s s"
    AREA=""
}

# keep FILE...: copies files worth seeing after a failure into the kept folder.
keep() { mkdir -p "$KEEP" && cp -r "$@" "$KEEP"/ 2>/dev/null; }

# ---- Wine ----------------------------------------------------------------------

# A path as the Windows side spells it: Wine's drive Z: is the Unix root.
# (A stand-in keeps the Unix path.)
winpath() {
    if $STAND_IN; then printf '%s' "$1"; return; fi
    local p=${1//\//\\}
    printf 'Z:%s' "$p"
}

is_windows_exe() { [ "$(head -c 2 "$1" 2>/dev/null)" = MZ ]; }

# make_prefix: a fresh private prefix in $WORK, made once for the whole run.
# mscoree and mshtml off: an offline prefix must not offer to download Mono or
# Gecko (nor wait for an answer).
make_prefix() {
    export WINEPREFIX="$WORK/prefix" WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all WINEARCH=win64
    if $STAND_IN; then
        mkdir -p "$WINEPREFIX/drive_c/users/$(id -un)"
        pass "no prefix needed for a stand-in"
        return
    fi
    if ! timeout 300 wineboot -i >"$WORK/wineboot.log" 2>&1; then
        fail "wineboot -i could not make a prefix: $(tail -n 3 "$WORK/wineboot.log" | tr '\n' ' ')"
        return 1
    fi
    WINE_USER=$(cd "$WINEPREFIX/drive_c/users" && ls | grep -v -x Public | head -n 1)
    [ -n "$WINE_USER" ] && pass "a fresh prefix in $WINEPREFIX (user folder $WINE_USER)" ||
        fail "the new prefix has no user folder"
}

# The folder the Windows game keeps --desktop's keys.ini in (%APPDATA%).
appdata_dir() { echo "$WINEPREFIX/drive_c/users/${WINE_USER:-$(id -un)}/AppData/Roaming"; }

# The commands that start each game, for a game run in the background whose
# process id is wanted (win_run and linux_run are functions).
set_commands() {
    if $STAND_IN; then
        WIN_CMD=(env "XDG_CONFIG_HOME=$(appdata_dir)" timeout 300 "$WIN_EXE")
    else
        WIN_CMD=(timeout 300 wine "$WIN_EXE")
    fi
    LINUX_CMD=(timeout 300 "$LINUX_GAME")
}

# win_run ARGS...: the Windows game, in the current folder, its status returned;
# at most WIN_TIMEOUT (300) seconds.
win_run() {
    if $STAND_IN; then
        # --desktop's folder where the Windows game would have it
        XDG_CONFIG_HOME="$(appdata_dir)" timeout "${WIN_TIMEOUT:-300}" "$WIN_EXE" "$@"
    else
        timeout "${WIN_TIMEOUT:-300}" wine "$WIN_EXE" "$@"
    fi
}

# linux_run ARGS...: the Linux game the same way.
linux_run() { timeout "${WIN_TIMEOUT:-300}" "$LINUX_GAME" "$@"; }

# stop_wine: ends the prefix's wine server and whatever still runs in this prefix.
stop_wine() {
    if ! $STAND_IN && [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
        timeout 20 wineserver -k 2>/dev/null
    fi
}

# ---- X ---------------------------------------------------------------------------

# start_xvfb: a private X server larger than the game's window, on a display
# it picks itself (-displayfd), -noreset as in tests/e2e/lib.sh.
start_xvfb() {
    Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    local deadline=$((SECONDS + 30))
    until [ -s "$WORK/display" ]; do
        kill -0 "$XVFB_PID" 2>/dev/null || { fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"; return 1; }
        [ $SECONDS -lt $deadline ] || { fail "Xvfb gave no display within 30 s"; return 1; }
        sleep 0.1
    done
    export DISPLAY=":$(tr -dc 0-9 <"$WORK/display")"
}

stop_xvfb() {
    if [ -n "${XVFB_PID:-}" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
    fi
    XVFB_PID=""
    unset DISPLAY
}

# game_area: "X Y" of the game's 1024 x 768 drawing area on the screen, from the
# visible window called Vexhollow of that size. Wine's X window for a window is
# its client area (the frame is the window manager's, and there is none), and
# classic SDL on Linux draws into a child of exactly that size.
game_area() {
    local id geometry
    for id in $(xdotool search --onlyvisible --name '^Vexhollow$' 2>/dev/null); do
        geometry=$(xwininfo -id "$id" 2>/dev/null | awk '
            /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
            /Width:/ { w = $NF } /Height:/ { h = $NF }
            END { if (w == 1024 && h == 768) print x, y }')
        [ -n "$geometry" ] && { echo "$geometry"; return 0; }
        # The drawing window inside it, if the top-level one is larger.
        for id in $(xwininfo -id "$id" -children 2>/dev/null | awk '/^ +0x/ { print $1 }'); do
            geometry=$(xwininfo -id "$id" 2>/dev/null | awk '
                /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                /Width:/ { w = $NF } /Height:/ { h = $NF }
                END { if (w == 1024 && h == 768) print x, y }')
            [ -n "$geometry" ] && { echo "$geometry"; return 0; }
        done
    done
    return 1
}

# grab_area FILE X Y: the 1024 x 768 area at (X, Y) of the screen into FILE.
grab_area() {
    timeout 20 import -window root -crop "1024x768+$2+$3" +repage "$1" 2>/dev/null
}

pixel() {   # pixel FILE X Y -> "r,g,b"
    convert "$1" -alpha off -depth 8 -format "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info: 2>/dev/null
}

# differing A B: how many pixels of two pictures of one size differ.
differing() { compare -metric AE "$1" "$2" null: 2>&1 | awk '{ printf "%d\n", $1 }'; }

# ---- the end -------------------------------------------------------------------

report() {
    echo
    echo "windows: ---- checks"
    printf '%s' "$RESULTS" | awk -F'\t' 'NF { printf "  %-4s  %-9s %s\n", $1, $2, $3 }'
    echo "windows: ---- time of each step"
    printf '%s' "$STEP_TIMES" | awk -F'\t' 'NF { printf "  %-9s %7.1f s\n", $1, $2; t += $2 } END { printf "  %-9s %7.1f s\n", "total", t }'
    echo "windows: ---- goals"
    printf '%s' "$GOALS" | awk -F'\t' 'NF { printf "  %-4s  %s: %s\n", $1, $2, $3 }'
    $STAND_IN && echo "windows: STAND-IN: $WIN_EXE is not a Windows program; Wine was not used"
    if [ "$FAILURES" -eq 0 ]; then
        echo "windows: PASS"
    else
        echo "windows: FAIL ($FAILURES failed)"
    fi
}

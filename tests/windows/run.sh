#!/bin/bash
# The Windows build under Wine, beside the Linux build (make test-windows):
#   console   --version, --help and a bad option reach the console as on Linux
#   replays   every stored replay headless with --synctest: the recorded digest
#   seeded    seeded computer matches: the Linux build's line, to the letter
#   maths     the maths table tool on both: every value the rules use
#   keys      keys.ini on a first start, from a console in a working folder
#             named "Jörg's games" and with --desktop in %APPDATA%\vexhollow,
#             and no other file written
#   window    a start in a window (Xvfb): the main menu as Linux draws it, then
#             busy.vxr played in the window with the frame-rate log
#   net       a network match over loopback, Linux hosting then Windows hosting
#   installer the installer's own check (tests/windows/installer_check.sh)
# then the time of each step, the goals with their verdicts, and exit 1 on any
# failure.
#
#   tests/windows/run.sh LINUX_BUILD WINDOWS_BUILD
#
# LINUX_BUILD holds vexhollow (and tools/ when built); WINDOWS_BUILD holds
# vexhollow.exe, the zip and the installer. VX_WIN_EXE names another Windows
# game (or a Linux stand-in, see lib.sh); VX_WIN_ONLY="replays net" runs only
# those steps; VX_WIN_KEEP=DIR keeps every file of the run.
set -u
HERE=$(dirname "$(readlink -f "$0")")
SOURCE=$(readlink -f "$HERE/../..")
LINUX_BUILD=$(readlink -f "${1:?usage: run.sh LINUX_BUILD WINDOWS_BUILD}")
WINDOWS_BUILD=$(readlink -f "${2:?usage: run.sh LINUX_BUILD WINDOWS_BUILD}")
LINUX_GAME=$LINUX_BUILD/vexhollow
WIN_EXE_GIVEN=${VX_WIN_EXE:-$WINDOWS_BUILD/vexhollow.exe}
ONLY=${VX_WIN_ONLY:-}

. "$HERE/lib.sh"
. "$HERE/console.sh"
. "$HERE/same_game.sh"
. "$HERE/keys.sh"
. "$HERE/window.sh"
. "$HERE/net.sh"
. "$HERE/installer.sh"

WORK=$(mktemp -d /tmp/vexhollow-windows-XXXXXX)
KEEP=${VX_WIN_KEEP:-$(mktemp -u /tmp/vexhollow-windows-failed-XXXXXX)}
XVFB_PID=""
cleanup() {
    stop_xvfb
    stop_wine
    # Anything of ours still running (a game that outlived its step), by process id.
    local p
    for p in ${BACKGROUND:-}; do kill "$p" 2>/dev/null; done
    if [ -n "${VX_WIN_KEEP:-}" ] || [ "$FAILURES" -ne 0 ]; then
        keep "$WORK"/. 2>/dev/null
        rm -rf "$KEEP/prefix"
        echo "windows: the run's files are kept in $KEEP (not the prefix)"
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

[ -x "$LINUX_GAME" ] || { echo "windows: no Linux game at $LINUX_GAME (make build)" >&2; exit 1; }
# VX_WIN_NO_GAME says why no Windows game could be built: then only what needs no game
# runs (the maths table, the zip and the installer made around a stand-in program), and
# every other step prints one SKIP line.
NO_GAME=${VX_WIN_NO_GAME:-}
STAND_IN=false
if [ -z "$NO_GAME" ]; then
    [ -f "$WIN_EXE_GIVEN" ] || { echo "windows: no Windows game at $WIN_EXE_GIVEN (make windows)" >&2; exit 1; }
    is_windows_exe "$WIN_EXE_GIVEN" || STAND_IN=true
fi
if ! $STAND_IN; then
    for tool in wine wineboot wineserver; do
        command -v "$tool" >/dev/null ||
            { echo "windows: SKIP: no $tool (scripts/install-deps --windows installs it; make test-windows runs it)"; exit 1; }
    done
fi
for tool in Xvfb xdotool xwininfo import compare convert; do
    command -v "$tool" >/dev/null || { echo "windows: no $tool (scripts/install-deps --test installs it)" >&2; exit 1; }
done

# The game as a player has it: alone in a folder of its own, so anything it
# writes beside itself (stdout.txt, say) shows.
mkdir -p "$WORK/exe"
WIN_EXE="$WORK/exe/$(basename "$WIN_EXE_GIVEN")"
[ -z "$NO_GAME" ] && cp "$WIN_EXE_GIVEN" "$WIN_EXE"
$STAND_IN && echo "windows: STAND-IN: $WIN_EXE_GIVEN is not a Windows program: it runs directly, without Wine"

# No screen for the headless steps: a message box of a failing start must not
# wait for an answer there. The window step starts its own X server.
unset DISPLAY WAYLAND_DISPLAY

wanted() { [ -z "$ONLY" ] || [[ " $ONLY " == *" $1 "* ]]; }
# needs_game STEP: true when the Windows game exists; else that step's SKIP line.
needs_game() {
    [ -z "$NO_GAME" ] && return 0
    AREA=$1 skip "needs the Windows game, which cannot be built: $NO_GAME"
    return 1
}
T0=$EPOCHREALTIME
timed prefix make_prefix || { report; exit 1; }
set_commands
export SDL_AUDIODRIVER=dummy
wanted console && needs_game console && timed console console_checks
wanted replays && needs_game replays && timed replays replay_checks
wanted seeded && needs_game seeded && timed seeded seeded_checks
wanted maths && timed maths maths_checks
wanted keys && needs_game keys && timed keys keys_checks
wanted window && needs_game window && timed window window_checks
wanted net && needs_game net && timed net net_checks
if [ -n "$NO_GAME" ]; then
    # The zip and the installer made around a stand-in: their making, contents, install
    # and uninstall are tried; the goals on the game itself are not measured.
    if wanted installer || wanted zip; then timed stand-in stand_in_package || { report; exit 1; }; fi
    wanted installer && timed installer installer_checks
    AREA=zip
    wanted zip && zip_goal
    AREA=""
    goal SKIP "Every stored replay: the same digest on Linux and under Wine; 0 synctest mismatches" "no Windows game: $NO_GAME"
    goal SKIP "Under Wine in a window, playing busy.vxr: at least 29 frames a second" "no Windows game"
else
    wanted installer && timed installer installer_checks
    AREA=zip
    wanted zip && zip_goal
fi
report
[ "$FAILURES" -eq 0 ]

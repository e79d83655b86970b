#!/bin/sh
# The game's fatal start-up failures: each prints its message and exits with 1.
# Usage: startup_failures.sh path/to/vexhollow
set -u
game=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
failures=0

expect() {  # name, expected status, the stream the text belongs on (out or err), the text, then the environment
    name=$1 status=$2 stream=$3 text=$4
    shift 4
    env "$@" "$game" >out.txt 2>err.txt
    got=$?
    if [ "$got" != "$status" ] || ! grep -qF "$text" "$stream.txt"; then
        echo "FAIL $name: status $got, wanted \"$text\" on std$stream; standard output:"; cat out.txt
        echo "standard error:"; cat err.txt
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

# No sound device: the game says so on standard output before any window opens.
expect "no audio device" 1 out "Unable to open audio!" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=no-such-driver
# No display: one line naming SDL's reason.
expect "no video mode" 1 err "vexhollow: cannot set the 1024x768 video mode" SDL_VIDEODRIVER=no-such-driver SDL_AUDIODRIVER=dummy
[ ! -e keys.ini ] || { echo "FAIL: a failed start wrote keys.ini"; failures=$((failures + 1)); }

# --mute needs no sound device: the game starts (it writes keys.ini after the
# sound, the screen and the first game are up) and plays until stopped here.
timeout 5 env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=no-such-driver "$game" --mute >out.txt 2>err.txt
got=$?
if [ "$got" != 124 ] || [ ! -e keys.ini ] || grep -qF "Unable to open audio!" out.txt; then
    echo "FAIL --mute without a sound device: status $got, output:"; cat out.txt err.txt
    failures=$((failures + 1))
else
    echo "ok   --mute without a sound device"
fi

echo "$((3 - failures)) passed, $failures failed"
[ "$failures" = 0 ]

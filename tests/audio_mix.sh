#!/bin/sh
# The sound mix of a busy match: the recorded match busy.vxr (tools/record_busy_match)
# is played back in real time with SDL's disk audio driver writing what the sound
# device would get, and the game's mix log saying when each effect started. The
# written samples must never sit at full scale for 3 samples or more, and every
# whip's loudest 50 ms must stand 3 dB over the median 50 ms of the match.
# Usage: audio_mix.sh GAME MIX_METER REPLAY
set -u
game=$(realpath "$1")
meter=$(realpath "$2")
replay=$(realpath "$3")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1

# SDL 1.2's disk driver waits SDL_DISKAUDIODELAY ms between buffers (150 unless
# told): the game's buffer of 4046 frames lasts 183 ms, so with less the sound
# would run ahead of the game and the effects would overlap less than in play.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/mix.raw" SDL_DISKAUDIODELAY=183 \
    VEXHOLLOW_MIX_LOG="$dir/mix.log" timeout 180 "$game" --play "$replay" >out.txt 2>err.txt
status=$?
if [ "$status" != 0 ] || grep -q '^vexhollow:' err.txt; then
    echo "FAIL the match did not play back as recorded (status $status):"
    cat out.txt err.txt
    exit 1
fi
"$meter" "$dir/mix.raw" "$dir/mix.log" --check --loud 0.9

#!/bin/bash
# Two real windows (each in its own virtual X server) play a network match
# through tools/net_relay at a fixed one-way delay, and save the same frames
# on both sides. The joiner presses "left" at its turn 200 and lets go at 230;
# the script then says, frame by frame, whether the two screens show the same
# picture. With an input delay of d frames the joiner's own screen moves
# player 2 from frame 200 + d; the host's shows it once the input has crossed
# and its guess is corrected, and from then on both screens agree.
#
#   tools/net_windows.sh build/vexhollow build/tools/net_relay [ONE_WAY_MS]   (150 by default)
#
# The saved frames stay in the printed folder (frame-N.bmp on each side).
set -u
GAME=$(realpath "$1")
RELAY=$(realpath "$2")
DELAY=${3:-150}
WORK=$(mktemp -d /tmp/vexhollow-windows-XXXXXX)
mkdir -p "$WORK/host" "$WORK/join"
printf '10 down return\n11 up return\n' >"$WORK/host/script"
printf '200 down left\n230 up left\n' >"$WORK/join/script"
FRAMES=$(seq -s, 195 245)
pids=()
for display in 91 92; do
    Xvfb ":$display" -screen 0 1100x800x24 >/dev/null 2>&1 &
    pids+=($!)
done
trap 'kill "${pids[@]}" 2>/dev/null' EXIT
sleep 1
export SDL_AUDIODRIVER=dummy VEXHOLLOW_INPUT_SCRIPT=script VEXHOLLOW_SAVE_FRAMES="$FRAMES" VEXHOLLOW_SAVE_DIR=.
(cd "$WORK/host" && DISPLAY=:91 timeout 40 "$GAME" --host 0 --no-upnp --mute >out 2>err) &
games=($!)
for _ in $(seq 100); do grep -q "UDP port" "$WORK/host/out" 2>/dev/null && break; sleep 0.1; done
hp=$(grep -o "UDP port [0-9]*" "$WORK/host/out" | head -n 1 | grep -o "[0-9]*$")
"$RELAY" "$hp" --delay "$DELAY" --seconds 40 >"$WORK/relay.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q "relay on" "$WORK/relay.out" && break; sleep 0.1; done
rp=$(grep -o "UDP port [0-9]*" "$WORK/relay.out" | head -n 1 | grep -o "[0-9]*$")
(cd "$WORK/join" && DISPLAY=:92 timeout 35 "$GAME" --join "127.0.0.1:$rp" --mute >out 2>err) &
games+=($!)
wait "${games[@]}" 2>/dev/null
sleep 1
echo "one way $DELAY ms; frames saved in $WORK"
grep -h "joined\|the line\|^frames" "$WORK/host/out" "$WORK/join/out"
for f in $(seq 198 212); do
    if cmp -s "$WORK/host/frame-$f.bmp" "$WORK/join/frame-$f.bmp"; then echo "frame $f: the same on both screens"
    else echo "frame $f: differs"; fi
done

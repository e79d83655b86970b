#!/bin/bash
# Network play between two real game processes on this machine (dummy video
# and sound, scripted keys):
#   direct  a first joiner plays a short match and leaves; the host goes on
#           hosting, and a second joiner plays a few hundred frames with
#           pauses until the host chooses "exit": the joiner hears that the
#           host left and goes on alone at its menu (it says "the host
#           chooses" there while the match runs); both end the match with the
#           same digest, and both recordings (the host's second one) replay
#           headless to it; a third player who tries to join meanwhile is
#           turned away, saying why; the match plays with the host's keys:
#           an entry missing from the host's keys.ini keeps its built-in key
#   lossy   the same (one joiner) through a relay that drops 15 % of the
#           datagrams and holds each of the others back 0 to 40 ms, each way
#   killed  the joiner's process dies mid-match: the host says so, goes back to
#           its main menu and leaves by "exit" with status 0
#   desync  one game goes its own way: both stop and name both recordings
#   garbage one game sends bytes that are not a packet: the match ends on both
#   alone   a host nobody joins waits with its window open; told to stop (the
#           window closed: SIGTERM, which SDL turns into the same) it leaves
#           with status 0 and no digest line; a joiner whose host does not
#           answer says it is connecting with its window open, and leaves the
#           same way
# and a second host on a taken port, or an IPv6-only target, get one line and status 1.
# The host listens on a port the system chooses (--host 0), so runs in
# parallel do not collide.
#
#   tests/net.sh GAME RELAY
set -u
GAME=$(readlink -f "${1:?usage: net.sh GAME RELAY}")
RELAY=$(readlink -f "${2:?usage: net.sh GAME RELAY}")
# The keys both games press (the Windows tests play the same match).
DATA=$(dirname "$(readlink -f "$0")")/data/net
WORK=$(mktemp -d /tmp/vexhollow-net-XXXXXX)
PIDS=()
cleanup() {
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
    rm -rf "$WORK"
}
trap cleanup EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# The games keep their desync recordings here, so nothing is left behind.
export TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR"
failures=0
fail() { echo "net: FAIL: $*" >&2; failures=$((failures + 1)); }

# Player 1 starts a game, walks and whips, resumes the joiner's pause, then
# pauses and chooses "exit" (three down from "resume"). The joiner's own keys
# differ from the host's: its "j" is its player-1 left, which moves player 2.
cp "$DATA/host.script" "$WORK/host.script"
# Once the host has left (at the joiner's turn 261: in a match every turn of
# the loop is a frame in step), the joiner is alone at its main menu: down
# twice from "new game" reaches "exit".
cp "$DATA/join.script" "$WORK/join.script"
# The first joiner of the direct match: a game under way when zombies are
# out, then the window closed. For that match the host starts the game and
# walks, then waits for the next match before its usual lines.
cat >"$WORK/first-join.script" <<'EOF'
40 down j
90 up j
180 quit
EOF
{ printf '10 down return\n11 up return\n30 down d\n120 up d\nmatch\n'; cat "$WORK/host.script"; } >"$WORK/host-rejoin.script"
cat >"$WORK/join.keys.ini" <<'EOF'
[player1]
left = j
EOF
# The host's file names one key; the other eleven keep the built-in ones.
cat >"$WORK/host.keys.ini" <<'EOF'
[player1]
up = i
EOF
# The key codes a recording's header says were bound (start, up, down, left,
# right, attack; player 1 then player 2): the host's, on both sides.
HOST_KEYS="27 105 115 97 100 308 27 273 274 276 275 303"
bindings() {
    local bytes i=8 n v sh keys=()
    read -r -a bytes <<<"$(od -An -v -tu1 -N 80 "$1" | tr -s ' \n' '  ')"
    # varint: the next LEB128 number from bytes[i] on, into v
    varint() {
        v=0 sh=0
        while :; do
            n=${bytes[i]}; i=$((i + 1))
            v=$((v | (n & 127) << sh)); sh=$((sh + 7))
            [ "$n" -lt 128 ] && return
        done
    }
    varint                 # format version
    varint; i=$((i + v))   # game version
    i=$((i + 4))           # seed
    for _ in $(seq 12); do varint; keys+=("$v"); done
    echo "${keys[*]}"
}

# start DIR ARGS...: runs the game in DIR in the background (stdout DIR/out, stderr DIR/err)
start() {
    local dir=$1
    shift
    mkdir -p "$dir"
    # (the shell's own "Killed" notice for the partner that dies goes nowhere)
    (cd "$dir" && timeout 60 "$GAME" -w --mute "$@" >out 2>err; echo $? >"$dir/status") 2>/dev/null &
    PIDS+=($!)
}
# port DIR: waits for the host in DIR to say where it listens
port() {
    for _ in $(seq 100); do
        p=$(sed -n 's/.*hosting on UDP port \([0-9]*\).*/\1/p' "$1/out" 2>/dev/null)
        [ -n "$p" ] && { echo "$p"; return 0; }
        sleep 0.1
    done
    return 1
}
# finish DIR: waits for the game in DIR and prints its exit status
finish() {
    for _ in $(seq 600); do
        [ -s "$1/status" ] && { cat "$1/status"; return 0; }
        sleep 0.1
    done
    echo timeout
}
replayed() { (cd "$WORK" && timeout 120 "$GAME" --play "$1" --headless 2>&1 | grep '^frames'); }

# pixel FILE X Y: the colour of one pixel of a saved frame, as "r,g,b"
pixel() {
    convert "$1" -alpha off -depth 8 \
        -format "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info: 2>/dev/null
}

# first_match DIR PORT: the direct match's first joiner plays a short match
# and leaves; the host says it waits for another player.
first_match() {
    local dir=$1
    VEXHOLLOW_INPUT_SCRIPT="$WORK/first-join.script" start "$dir/first" --join "127.0.0.1:$2" --record join.vxr
    local fs
    fs=$(finish "$dir/first")
    [ "$fs" = 0 ] && grep -q "you left the match" "$dir/first/err" ||
        fail "direct: the first joiner got status $fs: $(cat "$dir/first/err")"
    for _ in $(seq 50); do grep -q "waiting for another player on UDP port $2" "$dir/host/out" && break; sleep 0.1; done
    grep -q "the match is over: the other player left" "$dir/host/err" ||
        fail "direct: the host did not see the first joiner leave: $(cat "$dir/host/err")"
    grep -q "waiting for another player on UDP port $2" "$dir/host/out" ||
        fail "direct: the host does not wait for another player: $(cat "$dir/host/out")"
}

# match NAME [DROP DELAY]: a whole scripted match, directly or through the relay
match() {
    local name=$1 dir="$WORK/$1" script="$WORK/host.script" recording=host.vxr
    mkdir -p "$dir/join" "$dir/host"
    cp "$WORK/join.keys.ini" "$dir/join/keys.ini"
    cp "$WORK/host.keys.ini" "$dir/host/keys.ini"
    # The direct match is the host's second: its recording has a number.
    [ "$name" = direct ] && script="$WORK/host-rejoin.script" recording=host-2.vxr
    VEXHOLLOW_INPUT_SCRIPT="$script" start "$dir/host" --host 0 --no-upnp --record host.vxr
    local hp target
    hp=$(port "$dir/host") || { fail "$name: the host never listened: $(cat "$dir/host/err")"; return; }
    target=127.0.0.1:$hp
    if [ $# -gt 1 ]; then
        "$RELAY" "$hp" "$2" "$3" 50 >"$dir/relay.out" &
        PIDS+=($!)
        for _ in $(seq 50); do grep -q "relay on" "$dir/relay.out" && break; sleep 0.1; done
        target=127.0.0.1:$(sed -n 's/relay on UDP port //p' "$dir/relay.out")
    fi
    [ "$name" = direct ] && first_match "$dir" "$hp"
    # Frame 5, before the host's "new game": the joiner's menu says the host chooses.
    VEXHOLLOW_SAVE_FRAMES=5 VEXHOLLOW_INPUT_SCRIPT="$WORK/join.script" \
        start "$dir/join" --join "$target" --record join.vxr
    if [ "$name" = direct ]; then
        # A second host on the same port cannot listen; a third player is not let in.
        (cd "$WORK" && timeout 20 "$GAME" -w --mute --host "$hp" --no-upnp >/dev/null 2>"$dir/second-host.err")
        status=$?
        [ "$status" = 1 ] && grep -q "cannot listen on UDP port $hp" "$dir/second-host.err" ||
            fail "a second host on port $hp: status $status: $(cat "$dir/second-host.err")"
        sleep 1
        start "$dir/third" --join "127.0.0.1:$hp"
    fi
    local hs js
    hs=$(finish "$dir/host")
    js=$(finish "$dir/join")
    [ "$hs" = 0 ] || fail "$name: host exit status $hs: $(cat "$dir/host/err")"
    [ "$js" = 0 ] || fail "$name: joiner exit status $js: $(cat "$dir/join/err")"
    grep -q "the match is over: the host left" "$dir/join/err" ||
        fail "$name: the joiner did not hear the host leave: $(cat "$dir/join/err")"
    # The notice box is black where the menu's background is grey-green.
    [ "$(pixel "$dir/join/frame-5.bmp" 5 760)" = "0,0,0" ] ||
        fail "$name: the joiner's menu says nothing at the bottom while the host chooses"
    local hl jl
    hl=$(grep '^frames' "$dir/host/out" | tail -n 1)
    jl=$(grep '^frames' "$dir/join/out")
    [ -n "$hl" ] && [ "$hl" = "$jl" ] || fail "$name: the games ended apart: host '$hl', joiner '$jl'"
    local frames=${hl#frames }
    frames=${frames%% *}
    [ "${frames:-0}" -ge 250 ] || fail "$name: only '$hl' (the host's exit was not reached by the script)"
    [ "$(replayed "$dir/host/$recording")" = "$hl" ] || fail "$name: the host's recording replays to '$(replayed "$dir/host/$recording")', not '$hl'"
    [ "$(replayed "$dir/join/join.vxr")" = "$hl" ] || fail "$name: the joiner's recording replays to '$(replayed "$dir/join/join.vxr")', not '$hl'"
    for file in "host/$recording" join/join.vxr; do
        keys=$(bindings "$dir/$file")
        [ "$keys" = "$HOST_KEYS" ] || fail "$name: $file was played with keys '$keys', not the host's '$HOST_KEYS'"
    done
    if [ "$name" = direct ]; then
        # Each side's recording of the first match replays to what that side printed.
        local first
        first=$(grep '^frames' "$dir/host/out" | head -n 1)
        [ "$(grep -c '^frames' "$dir/host/out")" = 2 ] && [ "$(replayed "$dir/host/host.vxr")" = "$first" ] ||
            fail "direct: the host's first match '$first' replays to '$(replayed "$dir/host/host.vxr")'"
        first=$(grep '^frames' "$dir/first/out")
        [ -n "$first" ] && [ "$(replayed "$dir/first/join.vxr")" = "$first" ] ||
            fail "direct: the first joiner's '$first' replays to '$(replayed "$dir/first/join.vxr")'"
        ts=$(finish "$dir/third")
        [ "$ts" = 1 ] && grep -q "the host turned us away: the host is in a match with another player" "$dir/third/err" ||
            fail "a third player got status $ts: $(cat "$dir/third/err")"
    fi
    echo "net: $name: both games and both recordings: $hl"
}

killed() {
    local dir="$WORK/killed"
    # The host goes on alone at its menu after the loss (its turns stop at
    # about 122 while it waits out the silence): down twice from "new game"
    # reaches "exit".
    cat >"$WORK/host-alone.script" <<'EOF'
10 down return
11 up return
30 down d
140 down down
141 up down
142 down down
143 up down
145 down return
146 up return
EOF
    echo "120 crash" >"$WORK/join-dies.script"
    VEXHOLLOW_INPUT_SCRIPT="$WORK/host-alone.script" start "$dir/host" --host 0 --no-upnp
    local hp
    hp=$(port "$dir/host") || { fail "killed: the host never listened"; return; }
    VEXHOLLOW_INPUT_SCRIPT="$WORK/join-dies.script" start "$dir/join" --join "127.0.0.1:$hp"
    local hs
    hs=$(finish "$dir/host")
    [ "$hs" = 0 ] || fail "killed: host exit status $hs: $(cat "$dir/host/err")"
    grep -q "the other player stopped answering\|the other player left" "$dir/host/err" ||
        fail "killed: the host did not say the other player was gone: $(cat "$dir/host/err")"
    echo "net: killed: the host said: $(grep 'match is over' "$dir/host/err")"
}

desync() {
    local dir="$WORK/desync"
    # After the match is stopped each side is at its own main menu: down
    # twice from "new game" reaches "exit".
    printf '10 down return\n11 up return\n100 down down\n101 up down\n102 down down\n103 up down\n105 down return\n' \
        >"$WORK/host-desync.script"
    printf '100 down down\n101 up down\n102 down down\n103 up down\n105 down return\n' >"$WORK/join-desync.script"
    VEXHOLLOW_NET_DESYNC_AT=45 VEXHOLLOW_INPUT_SCRIPT="$WORK/host-desync.script" start "$dir/host" --host 0 --no-upnp
    local hp
    hp=$(port "$dir/host") || { fail "desync: the host never listened"; return; }
    VEXHOLLOW_INPUT_SCRIPT="$WORK/join-desync.script" start "$dir/join" --join "127.0.0.1:$hp" --record join.vxr
    local hs js
    hs=$(finish "$dir/host")
    js=$(finish "$dir/join")
    [ "$hs" = 0 ] && [ "$js" = 0 ] || fail "desync: exit status host $hs, joiner $js"
    for side in host join; do
        line=$(grep "went out of step at frame 60" "$dir/$side/err")
        [ -n "$line" ] || { fail "desync: the $side did not say so: $(cat "$dir/$side/err")"; continue; }
        # Both replays are named, and this side's is there (the other one is on
        # the other machine, which here is this one).
        for f in $(echo "$line" | grep -o '/[^ ,]*\.vxr\|join\.vxr'); do
            [ -f "$f" ] || [ -f "$dir/join/$f" ] || fail "desync: the $side names $f, which is not there"
        done
    done
    echo "net: desync: $(grep 'out of step' "$dir/host/err")"
}

# Only IPv6 to go by: one line, status 1.
(cd "$WORK" && timeout 20 "$GAME" -w --mute --join '[::1]:5000' >/dev/null 2>"$WORK/v6.err")
status=$?
[ "$status" = 1 ] && grep -q "IPv4 only" "$WORK/v6.err" || fail "joining [::1]: status $status: $(cat "$WORK/v6.err")"

# garbage: the joiner sends bytes that are not a packet; the host ends the
# match saying so, the joiner hears that the host left; both go on alone.
garbage() {
    local dir="$WORK/garbage"
    VEXHOLLOW_INPUT_SCRIPT="$WORK/host-desync.script" start "$dir/host" --host 0 --no-upnp
    local hp
    hp=$(port "$dir/host") || { fail "garbage: the host never listened"; return; }
    VEXHOLLOW_NET_GARBAGE_AT=40 VEXHOLLOW_INPUT_SCRIPT="$WORK/join-desync.script" start "$dir/join" --join "127.0.0.1:$hp"
    local hs js
    hs=$(finish "$dir/host")
    js=$(finish "$dir/join")
    [ "$hs" = 0 ] && [ "$js" = 0 ] || fail "garbage: exit status host $hs, joiner $js"
    grep -q "the match is over: the other player sent something that is not a valid packet (" "$dir/host/err" ||
        fail "garbage: the host did not say so: $(cat "$dir/host/err")"
    grep -q "the match is over: the host left" "$dir/join/err" ||
        fail "garbage: the joiner did not hear the host leave: $(cat "$dir/join/err")"
    echo "net: garbage: $(grep 'match is over' "$dir/host/err")"
}

# alone: the host waits with its window open until told to stop; then a
# joiner tries the port nobody listens on any more.
alone() {
    local dir="$WORK/alone" pid st hp
    mkdir -p "$dir/join"
    (cd "$dir" && exec "$GAME" -w --mute --host 0 --no-upnp >out 2>err) &
    pid=$!
    PIDS+=("$pid")
    hp=$(port "$dir") || { fail "alone: the host never listened"; return; }
    sleep 1
    kill -0 "$pid" 2>/dev/null || { fail "alone: the host stopped waiting by itself: $(cat "$dir/err")"; return; }
    kill -TERM "$pid"
    wait "$pid"
    st=$?
    [ "$st" = 0 ] && grep -q "nobody joined" "$dir/err" || fail "alone: status $st: $(cat "$dir/err")"
    ! grep -q '^frames' "$dir/out" || fail "alone: a host that played no match printed '$(grep '^frames' "$dir/out")'"
    echo "net: alone: $(grep 'nobody joined' "$dir/err")"
    # Said once its window is up, well before the 5 seconds a joiner waits for an answer.
    (cd "$dir/join" && exec "$GAME" -w --mute --join "127.0.0.1:$hp" >out 2>err) &
    pid=$!
    PIDS+=("$pid")
    for _ in $(seq 30); do grep -q "connecting to 127.0.0.1:$hp" "$dir/join/out" && break; sleep 0.1; done
    grep -q "connecting to 127.0.0.1:$hp" "$dir/join/out" || fail "alone: the joiner did not say it connects: $(cat "$dir/join/out")"
    kill -TERM "$pid"
    wait "$pid"
    st=$?
    [ "$st" = 0 ] && grep -q "gave up joining" "$dir/join/err" && ! grep -q '^frames' "$dir/join/out" ||
        fail "alone: a joiner that gave up: status $st: $(cat "$dir/join/out" "$dir/join/err")"
    echo "net: alone: $(grep 'gave up' "$dir/join/err")"
}

match direct
match lossy 15 40
alone
killed
desync
garbage

if [ "$failures" -ne 0 ]; then
    echo "net: $failures failed" >&2
    exit 1
fi
echo "net: all passed"

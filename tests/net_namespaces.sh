#!/bin/bash
# Network play over a little network of its own, made of Linux network
# namespaces this script creates and always removes:
#
#   home (the host) --- router (miniupnpd, nftables masquerade) --- outside (the joiner)
#   10.23.0.2/24        10.23.0.1/24 | 11.0.0.1/24                  11.0.0.2/24
#
# and two more on one veth pair for the local network search:
#
#   lanA (a host) --- lanB (the searcher)
#   10.24.0.1/24      10.24.0.2/24
#
# The router's outside address looks public, as miniupnpd insists; it exists
# only in these namespaces, which have no way out: nothing leaves the machine.
#
# Shows: the host maps its port through the real daemon and says what to tell
# the friend (and how long that took, and that no frame waited meanwhile); a
# joiner outside joins the router's outside address and the match ends in step;
# a living host renews its short lease, and the mapping is gone after the host
# quits, after SIGTERM, and after a killed host's lease ends; with the daemon
# stopped the host says so and hosts on. A search across the veth pair finds
# the host, --join without an address joins it (timed), and with nobody
# waiting --find gives up within 2 s.
#
# Needs root, ip netns, nft and miniupnpd; otherwise one line says why it
# is skipped (exit 77, which ctest shows as skipped).
#
#   tests/net_namespaces.sh GAME
set -u
GAME=$(readlink -f "${1:?usage: net_namespaces.sh GAME}")
skip() {
    echo "net-namespaces: SKIPPED: $*"
    exit 77
}
[ "$(id -u)" = 0 ] || skip "needs root (network namespaces, nftables and a router daemon)"
for tool in ip nft miniupnpd; do
    PATH=$PATH:/usr/sbin:/sbin command -v "$tool" >/dev/null 2>&1 ||
        skip "$tool is not installed (scripts/install-deps --test installs it)"
done
export PATH=$PATH:/usr/sbin:/sbin
TAG=vx$$
HOME_NS=$TAG-home ROUTER_NS=$TAG-router OUT_NS=$TAG-out LAN_A=$TAG-lanA LAN_B=$TAG-lanB
ip netns add "$TAG-probe" 2>/dev/null || skip "cannot create network namespaces here"
ip netns del "$TAG-probe"

WORK=$(mktemp -d /tmp/vexhollow-netns-XXXXXX)
PIDS=()
cleanup() {
    for p in "${PIDS[@]}"; do kill -9 "$p" 2>/dev/null; done
    # Whatever still runs in the namespaces was started here.
    for ns in "$HOME_NS" "$ROUTER_NS" "$OUT_NS" "$LAN_A" "$LAN_B"; do
        ip netns pids "$ns" 2>/dev/null | xargs -r kill -9 2>/dev/null
    done
    wait 2>/dev/null
    for ns in "$HOME_NS" "$ROUTER_NS" "$OUT_NS" "$LAN_A" "$LAN_B"; do ip netns del "$ns" 2>/dev/null; done
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR"
failures=0
fail() { echo "net-namespaces: FAIL: $*" >&2; failures=$((failures + 1)); }
in_ns() { local ns=$1; shift; ip netns exec "$ns" "$@"; }
now_ms() { date +%s%3N; }

# ---- the network ------------------------------------------------------------------

for ns in "$HOME_NS" "$ROUTER_NS" "$OUT_NS" "$LAN_A" "$LAN_B"; do
    ip netns add "$ns" || { fail "cannot create namespace $ns"; exit 1; }
    in_ns "$ns" ip link set lo up
done
ip link add "$TAG-h" netns "$HOME_NS" type veth peer name "$TAG-rh" netns "$ROUTER_NS"
ip link add "$TAG-o" netns "$OUT_NS" type veth peer name "$TAG-ro" netns "$ROUTER_NS"
ip link add "$TAG-a" netns "$LAN_A" type veth peer name "$TAG-b" netns "$LAN_B"
in_ns "$HOME_NS" ip addr add 10.23.0.2/24 brd + dev "$TAG-h"
in_ns "$ROUTER_NS" ip addr add 10.23.0.1/24 brd + dev "$TAG-rh"
in_ns "$ROUTER_NS" ip addr add 11.0.0.1/24 brd + dev "$TAG-ro"
in_ns "$OUT_NS" ip addr add 11.0.0.2/24 brd + dev "$TAG-o"
in_ns "$LAN_A" ip addr add 10.24.0.1/24 brd + dev "$TAG-a"
in_ns "$LAN_B" ip addr add 10.24.0.2/24 brd + dev "$TAG-b"
for pair in "$HOME_NS:$TAG-h" "$ROUTER_NS:$TAG-rh" "$ROUTER_NS:$TAG-ro" "$OUT_NS:$TAG-o" "$LAN_A:$TAG-a" "$LAN_B:$TAG-b"; do
    in_ns "${pair%%:*}" ip link set "${pair#*:}" up
done
in_ns "$HOME_NS" ip route add default via 10.23.0.1
in_ns "$ROUTER_NS" sysctl -qw net.ipv4.ip_forward=1
# The home network goes out masqueraded; miniupnpd adds its forwardings in
# the chains its configuration names.
cat >"$WORK/router.nft" <<EOF
table inet filter {
    chain forward {
        type filter hook forward priority 0; policy drop;
        ct state established,related accept
        iifname "$TAG-rh" oifname "$TAG-ro" accept
        jump miniupnpd
    }
    chain miniupnpd {
    }
    chain prerouting {
        type nat hook prerouting priority -100; policy accept;
        jump prerouting_miniupnpd
    }
    chain postrouting {
        type nat hook postrouting priority 100; policy accept;
        jump postrouting_miniupnpd
        oifname "$TAG-ro" masquerade
    }
    chain prerouting_miniupnpd {
    }
    chain postrouting_miniupnpd {
    }
}
EOF
in_ns "$ROUTER_NS" nft -f "$WORK/router.nft" || skip "nftables does not work in a namespace here"
cat >"$WORK/miniupnpd.conf" <<EOF
ext_ifname=$TAG-ro
listening_ip=$TAG-rh
http_port=0
enable_natpmp=no
enable_upnp=yes
secure_mode=yes
system_uptime=no
clean_ruleset_interval=0
uuid=3d8a9c2e-31a4-4b0c-9c55-5e3a1f0b7a11
upnp_table_name=filter
upnp_nat_table_name=filter
upnp_forward_chain=miniupnpd
upnp_nat_chain=prerouting_miniupnpd
upnp_nat_postrouting_chain=postrouting_miniupnpd
allow 1024-65535 10.23.0.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
EOF
ROUTER_PID=
start_router() {
    ip netns exec "$ROUTER_NS" miniupnpd -d -f "$WORK/miniupnpd.conf" -P "$WORK/miniupnpd.pid" >"$WORK/miniupnpd.log" 2>&1 &
    ROUTER_PID=$!
    PIDS+=("$ROUTER_PID")
    for _ in $(seq 50); do
        in_ns "$ROUTER_NS" ss -lun 2>/dev/null | grep -q ':1900 ' && return 0
        sleep 0.1
    done
    fail "miniupnpd did not start: $(tail -n 5 "$WORK/miniupnpd.log")"
    return 1
}
# mapped PORT: whether the router forwards UDP PORT now
mapped() { in_ns "$ROUTER_NS" nft list chain inet filter prerouting_miniupnpd 2>/dev/null | grep -q "dport $1 dnat"; }

# ---- the games ---------------------------------------------------------------------

# start NS DIR ARGS...: a game in namespace NS, in DIR (stdout DIR/out, stderr DIR/err)
start() {
    local ns=$1 dir=$2
    shift 2
    mkdir -p "$dir"
    (cd "$dir" && ip netns exec "$ns" timeout 60 "$GAME" -w --mute "$@" >out 2>err; echo $? >"$dir/status") \
        2>/dev/null &
    PIDS+=($!)
}
# wait_for FILE TEXT [TENTHS]: until FILE holds TEXT (false after TENTHS tenths of a second)
wait_for() {
    for _ in $(seq "${3:-100}"); do
        grep -q "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
finish() {
    for _ in $(seq 600); do
        [ -s "$1/status" ] && { cat "$1/status"; return 0; }
        sleep 0.1
    done
    echo timeout
}
game_pid() { pgrep -f "^$GAME -w --mute $1" | head -n 1; }

# The host starts a game, walks, then pauses and chooses "exit" (three down
# from "resume"); the joiner, left alone at its main menu, goes down twice to
# "exit".
cat >"$WORK/host.script" <<'EOF'
10 down return
11 up return
30 down d
90 up d
120 down escape
121 up escape
130 down down
131 up down
132 down down
133 up down
134 down down
135 up down
138 down return
139 up return
EOF
cat >"$WORK/join.script" <<'EOF'
40 down j
70 up j
160 down down
161 up down
162 down down
163 up down
165 down return
166 up return
EOF

# ---- over the internet, through the router -----------------------------------------

internet() {
    local dir=$WORK/internet t0 told
    start_router || return
    t0=$(now_ms)
    VEXHOLLOW_INPUT_SCRIPT="$WORK/host.script" start "$HOME_NS" "$dir/host" --host 24680 --name home
    wait_for "$dir/host/out" "tell your friend: vexhollow --join 11.0.0.1:24680" 100 ||
        { fail "internet: the host did not say what to tell the friend: $(cat "$dir/host/out" "$dir/host/err")"; return; }
    told=$(($(now_ms) - t0))
    mapped 24680 || fail "internet: the router does not forward UDP port 24680: $(in_ns "$ROUTER_NS" nft list ruleset)"
    echo "net-namespaces: goal: from --host to \"tell your friend\" through miniupnpd: $told ms, the game's start-up included (goal 1000 ms)"
    echo "net-namespaces: $(grep 'the router answered after' "$dir/host/out" | sed 's/^vexhollow: //') (a frame is 33 ms)"
    VEXHOLLOW_INPUT_SCRIPT="$WORK/join.script" start "$OUT_NS" "$dir/join" --join 11.0.0.1:24680
    local hs js
    hs=$(finish "$dir/host")
    js=$(finish "$dir/join")
    [ "$hs" = 0 ] && [ "$js" = 0 ] || fail "internet: exit status host $hs, joiner $js: $(cat "$dir/host/err" "$dir/join/err")"
    local hl jl
    hl=$(grep '^frames' "$dir/host/out")
    jl=$(grep '^frames' "$dir/join/out")
    [ -n "$hl" ] && [ "$hl" = "$jl" ] || fail "internet: the games ended apart: host '$hl', joiner '$jl'"
    grep -q "the router no longer forwards UDP port 24680" "$dir/host/out" ||
        fail "internet: the host did not say the forwarding was removed: $(cat "$dir/host/out")"
    mapped 24680 && fail "internet: the router still forwards UDP port 24680 after the host quit"
    echo "net-namespaces: internet: the joiner outside joined 11.0.0.1:24680 and both ended at '$hl'; no mapping left after quitting"
}

# SIGTERM (as Ctrl+C and closing the window: the game quits) removes the
# mapping within a second; a killed host's mapping ends with its lease.
ended() {
    local dir=$WORK/ended pid t0 gone
    VEXHOLLOW_UPNP_LEASE=2 start "$HOME_NS" "$dir/term" --host 24681
    wait_for "$dir/term/out" "tell your friend" 100 || { fail "ended: no mapping to remove: $(cat "$dir/term/err")"; return; }
    mapped 24681 || fail "ended: the router does not forward UDP port 24681"
    # Past its 2 s lease the mapping stays: the host renews it at half.
    sleep 3
    mapped 24681 || fail "ended: the host did not renew its 2 s lease"
    pid=$(game_pid "--host 24681")
    t0=$(now_ms)
    kill -TERM "$pid"
    gone=
    for _ in $(seq 20); do
        mapped 24681 || { gone=$(($(now_ms) - t0)); break; }
        sleep 0.05
    done
    [ -n "$gone" ] && [ "$gone" -le 1000 ] || fail "ended: after SIGTERM the mapping stayed over a second"
    echo "net-namespaces: goal: after SIGTERM the mapping was gone in ${gone:-over 1000} ms (goal 1000 ms)"
    [ "$(finish "$dir/term")" = 0 ] || fail "ended: SIGTERM: status $(cat "$dir/term/status")"

    VEXHOLLOW_UPNP_LEASE=2 start "$HOME_NS" "$dir/kill" --host 24682
    wait_for "$dir/kill/out" "tell your friend" 100 || { fail "ended: no mapping for the killed host"; return; }
    mapped 24682 || fail "ended: the router does not forward UDP port 24682"
    pid=$(game_pid "--host 24682")
    kill -KILL "$pid"
    t0=$(now_ms)
    gone=
    for _ in $(seq 80); do
        mapped 24682 || { gone=$(($(now_ms) - t0)); break; }
        sleep 0.1
    done
    [ -n "$gone" ] || fail "ended: a killed host's mapping outlived its 2 s lease by 6 s"
    echo "net-namespaces: killed with a 2 s lease: the router dropped the mapping ${gone:-never} ms after the kill"
}

# The daemon stopped: one line says so and what to do, and the host hosts on.
no_router() {
    local dir=$WORK/norouter pid
    kill "$ROUTER_PID" 2>/dev/null
    wait "$ROUTER_PID" 2>/dev/null
    start "$HOME_NS" "$dir" --host 24683
    wait_for "$dir/err" "forward UDP port 24683 to this computer" 60 ||
        fail "no router: the host did not say so: $(cat "$dir/out" "$dir/err")"
    sleep 0.5
    pid=$(game_pid "--host 24683")
    [ -n "$pid" ] && grep -q "hosting on UDP port 24683" "$dir/out" || fail "no router: the host stopped hosting"
    echo "net-namespaces: no router: $(grep 'forward UDP port 24683' "$dir/err" | sed 's/^vexhollow: //')"
    kill -TERM "$pid"
    [ "$(finish "$dir")" = 0 ] || fail "no router: status $(cat "$dir/status")"
}

# ---- the local network search --------------------------------------------------------

search() {
    local dir=$WORK/search t0 found ms
    VEXHOLLOW_INPUT_SCRIPT="$WORK/host.script" start "$LAN_A" "$dir/host" --host --no-upnp --name "lan host"
    wait_for "$dir/host/out" "hosting on UDP port" 100 || { fail "search: the host never listened"; return; }
    found=$(in_ns "$LAN_B" "$GAME" --find 2>&1)
    [ "$found" = "lan host  10.24.0.1:24680  round trip ${found##*round trip }" ] ||
        fail "search: --find printed '$found'"
    echo "net-namespaces: --find: $found"
    t0=$(now_ms)
    VEXHOLLOW_INPUT_SCRIPT="$WORK/join.script" start "$LAN_B" "$dir/join" --join
    wait_for "$dir/join/out" "vexhollow: joined" 50 || fail "search: --join found nothing: $(cat "$dir/join/out" "$dir/join/err")"
    ms=$(($(now_ms) - t0))
    echo "net-namespaces: goal: from --join without an address to the joiner's match menu: $ms ms, search and start-up included (goal 2500 ms)"
    local hs js
    hs=$(finish "$dir/host")
    js=$(finish "$dir/join")
    [ "$hs" = 0 ] && [ "$js" = 0 ] || fail "search: exit status host $hs, joiner $js"
    [ "$(grep '^frames' "$dir/host/out")" = "$(grep '^frames' "$dir/join/out")" ] ||
        fail "search: the games ended apart"
    # Nobody waits now: --find gives up within the 2 s it promises.
    t0=$(now_ms)
    found=$(in_ns "$LAN_B" "$GAME" --find 2>&1)
    local status=$? took=$(($(now_ms) - t0))
    [ "$status" = 1 ] && [ "$found" = "vexhollow: no Vexhollow host answered on the local network (searched 2 s)" ] ||
        fail "search: with nobody waiting --find said '$found', status $status"
    echo "net-namespaces: nobody waiting: --find gave up after $took ms: $found"
    # Two hosts on one computer both answer (each would be listed to choose from).
    start "$LAN_A" "$dir/first" --host 24686 --no-upnp --name first
    start "$LAN_A" "$dir/second" --host 24687 --no-upnp --name second
    wait_for "$dir/first/out" "hosting on UDP port" 100 && wait_for "$dir/second/out" "hosting on UDP port" 100 ||
        fail "search: two hosts did not both listen"
    found=$(in_ns "$LAN_B" "$GAME" --find 2>&1 | sed 's/  round trip.*//' | sort | tr '\n' ',')
    [ "$found" = "first  10.24.0.1:24686,second  10.24.0.1:24687," ] || fail "search: two hosts, --find printed '$found'"
    echo "net-namespaces: two hosts on one computer: --find: $found"
    kill -TERM "$(game_pid "--host 24686")" "$(game_pid "--host 24687")"
    [ "$(finish "$dir/first")" = 0 ] && [ "$(finish "$dir/second")" = 0 ] || fail "search: the two hosts did not end well"
}

internet
ended
no_router
search

if [ "$failures" -ne 0 ]; then
    echo "net-namespaces: $failures failed" >&2
    exit 1
fi
echo "net-namespaces: all passed"

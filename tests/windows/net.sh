# A network match over loopback between the Linux and the Windows game, each
# side hosting once, as tests/net.sh plays one (dummy video, no sound, scripted
# keys, the host on a port the system chooses): the host starts a match, both
# walk, whip and pause, the host leaves by "exit" and the joiner goes on alone
# to its own "exit". Both must end with status 0 and print the same last line
# (frame count and digest) after at least 250 frames in step, and each side's
# recording must play back on the other build to that line.

write_net_scripts() {
    cp "$SOURCE/tests/data/net/host.script" "$WORK/net-host.script"
    cp "$SOURCE/tests/data/net/join.script" "$WORK/net-join.script"
}

# net_start DIR RUNNER SCRIPT ARGS...: one side in the background, in DIR.
net_start() {
    local dir=$1 runner=$2 script=$3
    shift 3
    mkdir -p "$dir"
    (cd "$dir" && VEXHOLLOW_INPUT_SCRIPT="$script" SDL_VIDEODRIVER=dummy WIN_TIMEOUT=90 "$runner" -w --mute "$@" >out 2>err
        echo $? >status) &
    BACKGROUND="${BACKGROUND:-} $!"
}

net_port() {
    local p
    for _ in $(seq 300); do
        p=$(tr -d '\r' <"$1/out" 2>/dev/null | sed -n 's/.*hosting on UDP port \([0-9]*\).*/\1/p' | head -n 1)
        [ -n "$p" ] && { echo "$p"; return 0; }
        sleep 0.1
    done
    return 1
}

net_finish() {
    for _ in $(seq 1200); do
        [ -s "$1/status" ] && { cat "$1/status"; return 0; }
        sleep 0.1
    done
    echo timeout
}

# replayed_on RUNNER FILE: the line a recording plays back to, headless.
replayed_on() {
    (cd "$(dirname "$1")" && SDL_VIDEODRIVER=dummy "$2" --play "$3" --headless 2>&1 | tr -d '\r' | grep '^frames')
}

# net_match ID NAME HOST_RUNNER JOIN_RUNNER: one match, the first runner hosting.
net_match() {
    local dir="$WORK/net-$1" name=$2 host_runner=$3 join_runner=$4
    local host_script="$WORK/net-host.script" join_script="$WORK/net-join.script"
    [ "$host_runner" = win_run ] && host_script=$(winpath "$host_script")
    [ "$join_runner" = win_run ] && join_script=$(winpath "$join_script")
    net_start "$dir/host" "$host_runner" "$host_script" --host 0 --no-upnp --record host.vxr
    local port
    port=$(net_port "$dir/host") || { fail "$name: the host never said its port: $(tr -d '\r' <"$dir/host/err" | head -c 300)"; return; }
    net_start "$dir/join" "$join_runner" "$join_script" --join "127.0.0.1:$port" --record join.vxr
    local hs js hl jl
    hs=$(net_finish "$dir/host")
    js=$(net_finish "$dir/join")
    hl=$(tr -d '\r' <"$dir/host/out" | grep '^frames' | tail -n 1)
    jl=$(tr -d '\r' <"$dir/join/out" | grep '^frames' | tail -n 1)
    local frames=${hl#frames }
    frames=${frames%% *}
    if [ "$hs" = 0 ] && [ "$js" = 0 ] && [ -n "$hl" ] && [ "$hl" = "$jl" ] && [ "${frames:-0}" -ge 250 ]; then
        pass "$name: both ended in step: $hl"
    else
        fail "$name: host status $hs '$hl', joiner status $js '$jl' ($(tr -d '\r' <"$dir/host/err" | head -c 200); $(tr -d '\r' <"$dir/join/err" | head -c 200))"
        return
    fi
    # Each recording plays back on the other build to the same line.
    local other_of_host=$join_runner other_of_join=$host_runner hp jp
    hp=$(replayed_on "$dir/host/host.vxr" "$other_of_host" "$( [ "$other_of_host" = win_run ] && winpath "$dir/host/host.vxr" || echo "$dir/host/host.vxr")")
    jp=$(replayed_on "$dir/join/join.vxr" "$other_of_join" "$( [ "$other_of_join" = win_run ] && winpath "$dir/join/join.vxr" || echo "$dir/join/join.vxr")")
    if [ "$hp" = "$hl" ] && [ "$jp" = "$hl" ]; then
        pass "$name: each side's recording plays back on the other build to that line"
    else
        fail "$name: the host's recording plays back to '$hp' on the other build, the joiner's to '$jp', not '$hl'"
    fi
}

net_checks() {
    write_net_scripts
    net_match linux-hosts "Linux hosts, Windows joins" linux_run win_run
    net_match windows-hosts "Windows hosts, Linux joins" win_run linux_run
}

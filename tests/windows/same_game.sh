# The same game on both, bit for bit.
#   replays  every stored replay, played headless under Wine with --synctest,
#            ends at the frame count and digest digests.txt holds (the Linux
#            build's, which make test checks) with 0 synctest mismatches. The
#            replays are given by their full Windows path in a folder whose
#            name has a space and a non-ASCII letter.
#   seeded   seeded computer matches print the Linux build's line.
#   maths    the maths table tool prints the same table on both.

SEEDED_MATCHES=(
    "--seed 1"
    "--seed 2"
    "--seed 3"
    "--role partner,rival --skill hard,easy --seed 4"
)
# The tool that prints every value of the finite input sets the rules use
# (whole degrees, the 24 headings), one a line: tools/NAME on Linux,
# NAME.exe in the Windows build.
MATHS_TOOL=${VX_MATHS_TOOL:-maths_table}

replay_checks() {
    local d="$WORK/Jörg's replays" list="$SOURCE/tests/data/replays/digests.txt"
    local name expected got status count=0 same=0 clean=0
    mkdir -p "$d"
    cp "$SOURCE"/tests/data/replays/*.vxr "$d"/
    cd "$d" || return
    while read -r name expected; do
        [ -n "$name" ] || continue
        count=$((count + 1))
        SDL_VIDEODRIVER=dummy win_run --play "$(winpath "$d/$name")" --headless --synctest >"$name.out" 2>"$name.err"
        status=$?
        got=$(tr -d '\r' <"$name.out" | grep '^frames ')
        if [ "$got" = "$expected" ]; then
            same=$((same + 1))
        else
            fail "$name: '$got' under Wine, '$expected' on Linux (status $status; $(head -c 300 "$name.err"))"
        fi
        if tr -d '\r' <"$name.out" | grep -q '^synctest: [0-9]* frames, 0 mismatches$'; then
            clean=$((clean + 1))
            [ "$got" = "$expected" ] && pass "$name: $got, synctest clean"
        else
            fail "$name: synctest said '$(tr -d '\r' <"$name.out" | grep '^synctest' || echo nothing)' (status $status)"
        fi
    done <"$list"
    cd "$WORK" || return
    if [ "$count" -gt 0 ] && [ "$same" = "$count" ] && [ "$clean" = "$count" ]; then
        goal PASS "Every stored replay: the same digest on Linux and under Wine; 0 synctest mismatches under Wine" \
            "$same of $count the same, $clean of $count synctest clean"
    else
        goal FAIL "Every stored replay: the same digest on Linux and under Wine; 0 synctest mismatches under Wine" \
            "$same of $count the same, $clean of $count synctest clean"
    fi
}

seeded_checks() {
    local d="$WORK/seeded" args linux windows n=0
    mkdir -p "$d"
    cd "$d" || return
    for args in "${SEEDED_MATCHES[@]}"; do
        n=$((n + 1))
        # shellcheck disable=SC2086
        linux=$(SDL_VIDEODRIVER=dummy linux_run --computer both --headless $args 2>&1)
        # shellcheck disable=SC2086
        windows=$(SDL_VIDEODRIVER=dummy win_run --computer both --headless $args 2>&1 | tr -d '\r')
        if [ -n "$linux" ] && [ "$linux" = "$windows" ]; then
            pass "--computer both --headless $args: $linux"
        else
            fail "--computer both --headless $args: Linux '$linux', Windows '$windows'"
        fi
    done
    cd "$WORK" || return
}

maths_checks() {
    local linux_tool="$LINUX_BUILD/tools/$MATHS_TOOL" win_tool="$WINDOWS_BUILD/$MATHS_TOOL.exe"
    [ -f "$win_tool" ] || win_tool="$WINDOWS_BUILD/tools/$MATHS_TOOL.exe"
    if [ ! -x "$linux_tool" ] || [ ! -f "$win_tool" ]; then
        skip "no maths table tool ($linux_tool and $WINDOWS_BUILD/[tools/]$MATHS_TOOL.exe; VX_MATHS_TOOL names another)"
        return
    fi
    local d="$WORK/maths"
    mkdir -p "$d"
    cd "$d" || return
    "$linux_tool" >linux.txt 2>linux.err
    local ls=$?
    if $STAND_IN; then
        timeout 300 "$linux_tool" >win.txt 2>win.err
    else
        timeout 300 wine "$win_tool" >win.txt 2>win.err
    fi
    local ws=$?
    tr -d '\r' <win.txt >win.lf
    if [ "$ls" = 0 ] && [ "$ws" = 0 ] && [ -s linux.txt ] && cmp -s linux.txt win.lf; then
        pass "$MATHS_TOOL: the same $(wc -l <linux.txt) lines on both"
    else
        fail "$MATHS_TOOL: status $ls on Linux, $ws under Wine; $(diff linux.txt win.lf | grep -c '^<') lines differ, the first: $(diff linux.txt win.lf | head -n 4 | tr '\n' ' ')"
    fi
    cd "$WORK" || return
}

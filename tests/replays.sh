#!/bin/sh
# The recorded matches in tests/data/replays, played back headless: each must
# end with the frame count and game-state digest listed in digests.txt, and
# step alike from its saves every frame (--synctest).
#
#   tests/replays.sh GAME DIR            compare (a ctest)
#   tests/replays.sh GAME DIR --update   rewrite digests.txt from this build
#                                        (make replay-digests: after a rule change
#                                        that is meant to change the matches)
set -u
GAME=$(readlink -f "${1:?usage: replays.sh GAME DIR [--update]}")
DIR=$(readlink -f "${2:?usage: replays.sh GAME DIR [--update]}")
UPDATE=${3:-}
LIST="$DIR/digests.txt"

WORK=$(mktemp -d /tmp/vexhollow-replays-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1   # playback must not need (or write) keys.ini

play() {   # play FILE: the line the game prints at the end
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 600 "$GAME" --play "$1" --headless --synctest \
        >"$WORK/stdout" 2>"$WORK/stderr"
    status=$?
    if [ "$status" -ne 0 ]; then
        echo "replays: $(basename "$1"): exit status $status: $(cat "$WORK/stdout" "$WORK/stderr")" >&2
        return 1
    fi
    grep -q '^synctest: [0-9]* frames, 0 mismatches$' "$WORK/stdout" || {
        echo "replays: $(basename "$1"): no clean synctest line: $(cat "$WORK/stdout")" >&2
        return 1
    }
    grep '^frames ' "$WORK/stdout"
}

if [ "$UPDATE" = "--update" ]; then
    : >"$WORK/new"
    for f in "$DIR"/*.vxr; do
        line=$(play "$f") || exit 1
        echo "$(basename "$f") $line" >>"$WORK/new"
        echo "replays: $(basename "$f") $line"
    done
    cp "$WORK/new" "$LIST"
    echo "replays: wrote $LIST"
    exit 0
fi

[ -s "$LIST" ] || { echo "replays: no $LIST" >&2; exit 1; }
failed=0
count=0
while read -r name expected; do
    [ -n "$name" ] || continue
    count=$((count + 1))
    got=$(play "$DIR/$name") || { failed=1; continue; }
    if [ "$got" = "$expected" ]; then
        echo "replays: ok: $name $got"
    else
        echo "replays: FAIL: $name: expected '$expected', got '$got'" >&2
        [ -s "$WORK/stderr" ] && sed 's/^/replays:   /' "$WORK/stderr" >&2
        failed=1
    fi
done <"$LIST"
[ "$count" -gt 0 ] || { echo "replays: $LIST lists no match" >&2; exit 1; }
for f in "$DIR"/*.vxr; do
    grep -q "^$(basename "$f") " "$LIST" || { echo "replays: $(basename "$f") has no line in $LIST (make replay-digests)" >&2; failed=1; }
done
[ "$failed" -eq 0 ] || { echo "replays: a rule change? If meant, run: make replay-digests" >&2; exit 1; }
echo "replays: PASS ($count matches)"

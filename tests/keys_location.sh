#!/bin/sh
# Where the real game keeps keys.ini. Started from the desktop entry (--desktop),
# in $XDG_CONFIG_HOME/vexhollow, or ~/.config/vexhollow without it, and nothing
# in the working folder; started from a terminal, in the working folder as ever.
# Every line the game prints on the way is iniparser's or begins "vexhollow:".
# Usage: keys_location.sh GAME DEFAULT_KEYS_INI
set -u
game=$(realpath "$1")
golden=$(realpath "$2")
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
failures=0
checks=0
printf '3 quit\n' >"$top/script"  # leaves from the main menu at once

# fresh NAME: a new home and working folder (the config folder is not made).
fresh() {
    dir=$top/$1
    mkdir -p "$dir/home" "$dir/work"
}

# start COMMAND...: the game (or env unsetting a variable, then the game) in the
# working folder, with HOME and XDG_CONFIG_HOME in the scratch folder.
start() {
    (cd "$dir/work" && env HOME="$dir/home" XDG_CONFIG_HOME="$dir/xdg" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        VEXHOLLOW_INPUT_SCRIPT="$top/script" "$@" >"$dir/out" 2>&1)
    status=$?
}

check() {  # name, then a condition
    name=$1
    shift
    checks=$((checks + 1))
    if "$@"; then
        echo "ok   $name"
    else
        echo "FAIL $name"
        echo "     files:"; (cd "$dir" && find . ! -name out | sort | sed 's/^/       /')
        echo "     output:"; sed 's/^/       /' "$dir/out"
        failures=$((failures + 1))
    fi
}

only_file() {  # the one file under the folder (besides the game's output) is this
    [ "$(cd "$dir" && find . -type f ! -name out)" = "./$1" ] && cmp -s "$dir/$1" "$golden"
}
own_lines() { ! grep -v -e '^vexhollow: ' -e '^iniparser: ' "$dir/out"; }

fresh desktop
start "$game" --desktop
check "desktop start: the default file in \$XDG_CONFIG_HOME/vexhollow, nothing in the working folder" \
    eval '[ $status = 0 ] && only_file xdg/vexhollow/keys.ini'
check "desktop start: iniparser's line names that file, no other line" \
    eval '[ "$(cat "$dir/out")" = "iniparser: cannot open $dir/xdg/vexhollow/keys.ini" ]'
start "$game" --desktop
check "second desktop start: reads that file quietly and leaves it as it is" \
    eval '[ $status = 0 ] && [ ! -s "$dir/out" ] && only_file xdg/vexhollow/keys.ini'

fresh desktop-home
start env -u XDG_CONFIG_HOME "$game" --desktop
check "desktop start without XDG_CONFIG_HOME: the default file in ~/.config/vexhollow" \
    eval '[ $status = 0 ] && only_file home/.config/vexhollow/keys.ini'

fresh desktop-no-folder
mkdir "$dir/xdg" && echo "a file where the folder would go" >"$dir/xdg/vexhollow"
start "$game" --desktop
check "desktop start where the folder cannot be: plays on with one line, writes nothing" \
    eval '[ $status = 0 ] && [ "$(cd "$dir" && find . -type f ! -name out)" = "./xdg/vexhollow" ] &&
          grep -q "^vexhollow: cannot use the folder $dir/xdg/vexhollow for keys.ini (not a folder)" "$dir/out" && own_lines'

fresh terminal
start "$game"
check "terminal start: the default file in the working folder, as ever" \
    eval '[ $status = 0 ] && only_file work/keys.ini && [ ! -e "$dir/xdg" ] && [ ! -e "$dir/home/.config" ]'
check "terminal start: iniparser's line names keys.ini" \
    eval '[ "$(cat "$dir/out")" = "iniparser: cannot open keys.ini" ]'

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" = 0 ]

# --version, --help and a bad option: what the Windows game prints reaches the
# console (here: Wine's standard handles, which are the shell's) and is the
# Linux game's text. Line ends are compared without their carriage returns
# (whether the Windows text has them is printed). Two lines may differ: the
# usage line names the program as it was started, and --desktop's entry names
# the folder of the platform, which on Windows must be %APPDATA%.

# desktop_entry FILE: --help without the --desktop entry (its first line and
# the lines under it up to the next option), and with "Usage: vexhollow".
help_text_common() {
    tr -d '\r' <"$1" | sed '1s/^Usage: .* \[OPTION\]/Usage: vexhollow [OPTION]/' |
        awk '/^      --desktop/ { skip = 1; next } skip && /^ +-/ { skip = 0 } !skip'
}
desktop_entry() {
    tr -d '\r' <"$1" | awk '/^      --desktop/ { skip = 1 } skip && /^ +-/ && !/--desktop/ { skip = 0 } skip'
}

console_checks() {
    local d="$WORK/console" status
    mkdir -p "$d"
    cd "$d" || return
    linux_run --version >linux.version 2>&1
    win_run --version >win.version 2>win.version.err
    status=$?
    if [ "$status" = 0 ] && [ "$(tr -d '\r' <win.version)" = "$(cat linux.version)" ]; then
        pass "--version prints '$(cat linux.version)'$(grep -q $'\r' win.version && echo ' (with CR LF)')"
    else
        fail "--version: status $status, printed '$(cat win.version)' '$(cat win.version.err)', Linux '$(cat linux.version)'"
    fi

    linux_run --help >linux.help 2>&1
    win_run --help >win.help 2>win.help.err
    status=$?
    if [ "$status" = 0 ] && [ -s win.help ] && diff <(help_text_common linux.help) <(help_text_common win.help) >help.diff; then
        pass "--help prints Linux's $(wc -l <linux.help) lines (but --desktop's folder)"
    else
        fail "--help: status $status; the first differences: $(head -n 8 help.diff)"
    fi
    if desktop_entry win.help | grep -q 'APPDATA'; then
        pass "--help: --desktop names %APPDATA%"
    else
        fail "--help: --desktop's entry does not name %APPDATA%: $(desktop_entry win.help | tr -s ' \n' ' ')"
    fi

    # A bad option: status 2 and the same one line on the error stream.
    linux_run --no-such-option >/dev/null 2>linux.bad
    win_run --no-such-option >/dev/null 2>win.bad
    status=$?
    if [ "$status" = 2 ] && [ "$(tr -d '\r' <win.bad)" = "$(cat linux.bad)" ]; then
        pass "a bad option: status 2 and '$(cat linux.bad)'"
    else
        fail "a bad option: status $status and '$(cat win.bad)', not 2 and '$(cat linux.bad)'"
    fi
    cd "$WORK" || return
}

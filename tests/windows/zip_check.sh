#!/bin/sh
# Checks the Windows zip a player downloads:
#
#   tests/windows/zip_check.sh vexhollow-VERSION-windows-x64.zip
#
# Lists its entries; checks that it is whole, that everything sits in one folder
# vexhollow-VERSION/ holding a 64-bit vexhollow.exe, README.txt in CR LF lines, the game's
# credits and the licences of the fonts, the libraries and the compiler's runtime; prints its
# size against the goal of at most 15 MB (15,000,000 bytes) with the verdict.
# One line per finding; exits 1 when any check fails (the size goal included).
set -u

zip=${1:-}
if [ -z "$zip" ] || [ ! -f "$zip" ]; then
    echo "zip_check: FAIL no zip given or found: '${zip}'"
    exit 1
fi
command -v unzip >/dev/null 2>&1 || { echo "SKIP zip_check: unzip not installed (scripts/install-deps --windows)"; exit 0; }

failed=0
ok() { printf 'ok    %s\n' "$*"; }
fail() { printf 'FAIL  %s\n' "$*"; failed=1; }

name=$(basename "$zip")
version=${name#vexhollow-}
version=${version%-windows-x64.zip}
top=vexhollow-$version

if unzip -tqq "$zip" >/dev/null 2>&1; then ok "$name is whole (unzip -t)"; else fail "$name is damaged (unzip -t)"; fi

entries=$(unzip -Z1 "$zip")
echo "entries (bytes, name):"
unzip -Zl "$zip" | awk '$1 ~ /^[-d]/ && NF >= 10 {
    name = $10; for (i = 11; i <= NF; i++) name = name " " $i
    printf "  %10s  %s\n", $4, name }'

outside=$(printf '%s\n' "$entries" | grep -v "^$top/" || true)
[ -z "$outside" ] && ok "every entry is inside $top/" || fail "entries outside $top/: $outside"

failed_before=$failed
for f in vexhollow.exe README.txt licences/README.txt licences/CREDITS.txt \
         licences/toolchain/gcc-mingw-w64.txt licences/toolchain/mingw-w64.txt; do
    printf '%s\n' "$entries" | grep -qx "$top/$f" || fail "missing $top/$f"
done
printf '%s\n' "$entries" | grep -q "^$top/licences/libraries/..*\.txt$" ||
    fail "no library licence in $top/licences/libraries/"
printf '%s\n' "$entries" | grep -qi "^$top/licences/.*OFL.*\.txt$" || fail "no font licence (OFL) in $top/licences/"
libraries=$(printf '%s\n' "$entries" | grep -c "^$top/licences/libraries/..*\.txt$")
[ "$failed" -ne "$failed_before" ] ||
    ok "licences: $libraries libraries, the toolchain runtime, the fonts, the credits"

# A 64-bit Windows program: "MZ", and at the PE header the machine type 0x8664 (x86-64).
pe=$(unzip -p "$zip" "$top/vexhollow.exe" 2>/dev/null | head -c 4096 | od -An -tx1 -v | tr -d ' \n')
byte() { printf '%s' "$pe" | cut -c $(($1 * 2 + 1))-$(($1 * 2 + 2)); }
pe_offset=$(( 0x$(byte 61)$(byte 60) ))
machine=$(printf '%s' "$pe" | cut -c $((pe_offset * 2 + 9))-$((pe_offset * 2 + 12)))
if [ "$(printf '%s' "$pe" | cut -c 1-4)" = 4d5a ] && [ "$machine" = 6486 ]; then
    ok "vexhollow.exe is a 64-bit Windows program"
else
    fail "vexhollow.exe is not a 64-bit Windows program (machine '$machine')"
fi

# README.txt for Notepad: every line ends in CR LF.
readme=$(unzip -p "$zip" "$top/README.txt" 2>/dev/null | od -An -c -v | tr -s ' \n' ' ')
lf=$(printf '%s' "$readme" | grep -o '\\n' | wc -l)
crlf=$(printf '%s' "$readme" | grep -o '\\r \\n' | wc -l)
if [ "$lf" -gt 0 ] && [ "$lf" -eq "$crlf" ]; then
    ok "README.txt: $lf lines, each ending in CR LF"
else
    fail "README.txt: $crlf of $lf lines end in CR LF"
fi

size=$(wc -c <"$zip" | tr -d ' ')
goal=15000000
mb=$(awk -v s="$size" 'BEGIN { printf "%.2f", s / 1000000 }')
if [ "$size" -le "$goal" ]; then
    echo "ok    zip size: $size bytes ($mb MB), goal at most 15 MB: met"
else
    echo "FAIL  zip size: $size bytes ($mb MB), goal at most 15 MB: NOT met"
    failed=1
fi

[ "$failed" -eq 0 ] || { echo "zip_check: FAILED"; exit 1; }
echo "zip_check: all passed"

#!/bin/sh
# Installs the game into a temporary DESTDIR and checks what lands there: exactly
# the expected files, a valid desktop entry, valid AppStream metadata, a manual page
# that renders without warnings, icons of the size their folder names and a README
# whose links and pictures resolve beside it; then
# removes it all again through the install manifest. An install into a prefix of
# one's own (as with PREFIX=$HOME/.local) and the Debian package are checked too.
# Usage: install_check.sh BUILD_DIR
set -u
build=$(realpath "$1")
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
id=org.vexhollow.Vexhollow
failures=0
checks=0

check() {  # name, then a command that passes or prints why not
    name=$1
    shift
    checks=$((checks + 1))
    if out=$("$@" 2>&1); then
        echo "ok   $name"
    else
        echo "FAIL $name"
        printf '%s\n' "$out" | sed 's/^/     /'
        failures=$((failures + 1))
    fi
}

expected_files() {  # prefix without its leading slash
    LC_ALL=C sort <<EOT
$1/bin/vexhollow
$1/share/applications/$id.desktop
$1/share/doc/vexhollow/CREDITS.md
$1/share/doc/vexhollow/LICENSES/Arm-optimized-routines-MIT.txt
$1/share/doc/vexhollow/LICENSES/Gentium-OFL-1.1.txt
$1/share/doc/vexhollow/README.md
$(for f in "$src"/docs/*.md; do echo "$1/share/doc/vexhollow/docs/${f##*/}"; done)
$1/share/doc/vexhollow/docs/game-frame.png
$1/share/doc/vexhollow/docs/home-tiles.png
$1/share/icons/hicolor/128x128/apps/$id.png
$1/share/icons/hicolor/256x256/apps/$id.png
$1/share/icons/hicolor/32x32/apps/$id.png
$1/share/icons/hicolor/64x64/apps/$id.png
$1/share/man/man6/vexhollow.6
$1/share/metainfo/$id.metainfo.xml
EOT
}

files_under() { (cd "$1" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort); }

same_files() {  # root, prefix
    expected_files "$2" >"$work/expected"
    files_under "$1" >"$work/got"
    diff -u "$work/expected" "$work/got"
}

quiet() {  # passes when the command succeeds and prints nothing
    o=$("$@" 2>&1) && [ -z "$o" ] && return 0
    printf '%s\n' "$o"
    return 1
}

appstream_clean() {  # no error, warning or info, only pedantic notes
    o=$(appstreamcli validate --no-net "$1" 2>&1)
    st=$?
    printf '%s\n' "$o" | grep -E '^[EWI]:' && return 1
    [ $st -eq 0 ] || { printf '%s\n' "$o"; return 1; }
}

man_clean() {
    o=$(MANWIDTH=80 man --warnings -l "$1" 2>&1 >"$work/man.txt") && [ -z "$o" ] &&
        grep -q "keys.ini" "$work/man.txt" && return 0
    printf '%s\n' "$o"
    return 1
}

icon_sizes() {  # every hicolor icon is as large as its folder says
    for f in "$1"/share/icons/hicolor/*/apps/$id.png; do
        want=$(basename "$(dirname "$(dirname "$f")")")
        got=$(identify -format '%wx%h' "$f") || return 1
        [ "$got" = "$want" ] || { echo "$f is $got"; return 1; }
    done
}

exec_is() {  # desktop entry, expected Exec path: the game, and each action's, told it was started from the desktop
    grep -qx "Exec=$2 --desktop" "$1" || { grep '^Exec' "$1"; echo "expected Exec=$2 --desktop"; return 1; }
    ! grep '^Exec' "$1" | grep -vq "^Exec=$2 --desktop\( \|\$\)" ||
        { grep '^Exec' "$1"; echo "expected every Exec=$2 --desktop ..."; return 1; }
}

wm_class_is() {  # desktop entry, the class the game gives its window (platform/desktop.cpp)
    grep -qx "StartupWMClass=$2" "$1" || { grep '^StartupWMClass' "$1"; echo "expected StartupWMClass=$2"; return 1; }
}

nothing_left() {
    left=$(find "$1" ! -type d; find "$1" -type d -path '*/doc/vexhollow*')
    [ -z "$left" ] || { printf 'left behind:\n%s\n' "$left"; return 1; }
}

# ---- DESTDIR install under /usr ----------------------------------------------------

# Only the default component, so this writes its own manifest and leaves the one of
# a real `make install` from this build in place.
dest=$work/dest
DESTDIR=$dest cmake --install "$build" --prefix /usr --component Unspecified >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; exit 1; }
root=$dest/usr
check "DESTDIR install: exactly the expected files" same_files "$dest" usr
check "desktop entry is valid" quiet desktop-file-validate "$root/share/applications/$id.desktop"
check "desktop entry starts the installed game" exec_is "$root/share/applications/$id.desktop" /usr/bin/vexhollow
check "desktop entry names the window's class" wm_class_is "$root/share/applications/$id.desktop" vexhollow
check "AppStream metadata is valid" appstream_clean "$root/share/metainfo/$id.metainfo.xml"
check "manual page renders without warnings" man_clean "$root/share/man/man6/vexhollow.6"
check "icons have their folder's size" icon_sizes "$root"
check "installed game is executable" test -x "$root/bin/vexhollow"
check "installed README and docs: every link and picture resolves" python3 "$src/tests/doc_links.py" "$root/share/doc/vexhollow"
DESTDIR=$dest cmake -DMANIFEST="$build/install_manifest_Unspecified.txt" -P "$src/cmake/Uninstall.cmake" >/dev/null
check "uninstall from the manifest removes everything" nothing_left "$dest"

# ---- a prefix of one's own, no DESTDIR (make install PREFIX=$HOME/.local) ------------

home=$work/home/.local
cmake --install "$build" --prefix "$home" --component Unspecified >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; exit 1; }
check "prefix install: exactly the expected files" same_files "$work/home" .local
check "desktop entry names the game under the prefix" exec_is "$home/share/applications/$id.desktop" "$home/bin/vexhollow"
cmake -DMANIFEST="$build/install_manifest_Unspecified.txt" -P "$src/cmake/Uninstall.cmake" >/dev/null
check "uninstall from the prefix removes everything" nothing_left "$home"

# ---- make install from a clean copy, by a user without sudo ------------------------------

# The source as a clone has it (what git tracks, and new files it does not ignore), built
# and installed by `make install PREFIX=...` as a user who is not root, with no sudo on
# PATH. When this runs as root, that user is nobody.
copy_source() {
    git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1 || return 1
    mkdir -p "$1" &&
        git -C "$src" ls-files -z --cached --others --exclude-standard |
        (cd "$src" && tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$1"
}

# Every command on PATH but sudo, as links in one folder.
path_without_sudo() {
    mkdir -p "$1"
    old_ifs=$IFS
    IFS=:
    for d in $PATH; do
        for f in "$d"/*; do
            n=${f##*/}
            [ "$n" = sudo ] || [ ! -x "$f" ] || [ -e "$1/$n" ] || [ -L "$1/$n" ] || ln -s "$f" "$1/$n"
        done
    done
    IFS=$old_ifs
}

# A dpkg-query that hides installed packages: the test tools, and the names given.
fake_dpkg_query() {  # folder, package names to hide as well
    real=$(command -v dpkg-query)
    folder=$1
    shift
    hidden=$(printf '|%s|\n' libgtest-dev libbenchmark-dev xvfb xdotool imagemagick clang libclang-rt-14-dev \
        desktop-file-utils appstream dpkg-dev "$@")
    mkdir -p "$folder"
    printf '#!/bin/sh\n"%s" "$@" | grep -v -F "%s"\n' "$real" "$hidden" >"$folder/dpkg-query"
    chmod +x "$folder/dpkg-query"
}

as_user() {  # runs the command in the copy as the user, with PATH less sudo and the fake dpkg-query first
    if [ "$(id -u)" = 0 ]; then
        setpriv --reuid=65534 --regid=65534 --clear-groups \
            env HOME="$user/home" PATH="$user/fake:$user/bin" "$@"
    else
        env HOME="$user/home" PATH="$user/fake:$user/bin" "$@"
    fi
}

user=$work/user
if copy_source "$user/source" && command -v setpriv >/dev/null; then
    path_without_sudo "$user/bin"
    mkdir -p "$user/home"
    chmod 755 "$work"
    [ "$(id -u)" = 0 ] && chown -R 65534:65534 "$user"

    # A build package missing, and no test tool: make install names that one package and
    # the command that installs it, and stops.
    fake_dpkg_query "$user/fake" libenet-dev
    as_user make -C "$user/source" install PREFIX="$user/home/.local" >"$work/missing.log" 2>&1
    st=$?
    check "make install names the missing build package, and the command" \
        eval '[ $st != 0 ] && grep -qx "    sudo apt-get install --no-install-recommends libenet-dev" "$work/missing.log" &&
              [ ! -e "$user/home/.local" ] || { cat "$work/missing.log"; false; }'

    # Every build package there, no test tool: it builds and installs the game alone.
    rm -rf "$user/fake"
    fake_dpkg_query "$user/fake"
    as_user make -C "$user/source" install PREFIX="$user/home/.local" >"$work/install-user.log" 2>&1
    st=$?
    check "make install as a user, without sudo or test tools" \
        eval '[ $st = 0 ] || { tail -20 "$work/install-user.log"; false; }'
    check "make install as a user: exactly the expected files, nothing else in the home folder" \
        same_files "$user/home" .local
    check "make install as a user: the entry names the game under the prefix" \
        exec_is "$user/home/.local/share/applications/$id.desktop" "$user/home/.local/bin/vexhollow"
    built_only_the_game() {
        extra=$(find "$user/source/build/tests" "$user/source/build/tools" -maxdepth 1 -type f -perm -u+x 2>/dev/null)
        [ -z "$extra" ] || { printf 'built besides the game:\n%s\n' "$extra"; return 1; }
    }
    check "make install built no test and no tool" built_only_the_game

    # Configuring needs no test tool either.
    no_test_tools_configure() {
        as_user cmake -S "$user/source" -B "$user/configured" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
            -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work/configure.log" 2>&1 || { tail "$work/configure.log"; return 1; }
    }
    check "configuring without GoogleTest and benchmark" no_test_tools_configure
else
    echo "skip make install from a clean copy (no git work tree, or no setpriv)"
fi

# ---- the Debian package ----------------------------------------------------------------

package_files() {
    dpkg-deb --fsys-tarfile "$1" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort >"$work/got"
    expected_files usr >"$work/expected"
    diff -u "$work/expected" "$work/got"
}
depends_computed() {  # the Depends line names the SDL and iniparser runtime packages
    deps=$(dpkg-deb -f "$1" Depends)
    for lib in libsdl1.2debian libsdl-image1.2 libsdl-ttf2.0-0 libsdl-mixer1.2 libsdl-gfx1.2 libiniparser1 libc6; do
        case "$deps" in *"$lib"*) ;; *) echo "Depends: $deps (no $lib)"; return 1 ;; esac
    done
}
if cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1; then
    deb=$(ls "$work"/deb/vexhollow_*.deb)
    check "package holds exactly the expected files" package_files "$deb"
    check "package dependencies are computed from the executable" depends_computed "$deb"
else
    cat "$work/cpack.log"
    check "the Debian package builds" false
fi

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" = 0 ]

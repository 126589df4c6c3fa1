#!/usr/bin/env bash
# Builds the Debian packages from a finished build, checks them (lintian, the desktop
# entry, the AppStream data), installs them with apt-get, runs the installed programs as a
# user would (the window under Xvfb, drawing its pictures from the installed folder) and
# purges them again.
#
# usage: tools/run-package-tests.sh [BUILD_DIR]      (default build/ci)
#
# Installs system-wide: root, or sudo, is needed. Packages of these names that were
# installed before are left alone and the test is skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(realpath "${1:-build/ci}")
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
if installed quorvix-update || installed quorvix-update-gui; then
    echo "SKIP: quorvix-update packages are installed already; purge them to run this test"
    exit 0
fi

work=$(mktemp -d)
server=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    # Purged whatever happened, so that a failed run leaves the machine as it was.
    if installed quorvix-update || installed quorvix-update-gui; then
        $sudo apt-get purge -y -qq quorvix-update quorvix-update-gui >/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
failed=0
check() {
    local what=$1
    shift
    if "$@" >"$work/out" 2>&1; then
        echo "ok   $what"
    else
        echo "FAIL $what"
        sed 's/^/    /' "$work/out" | head -40
        failed=$((failed + 1))
    fi
}

echo "--- packages"
(cd "$build" && cpack -G DEB -B "$work/packages" >"$work/cpack.log") ||
    { cat "$work/cpack.log"; exit 1; }
cli_deb=$(ls "$work"/packages/quorvix-update_*.deb)
gui_deb=$(ls "$work"/packages/quorvix-update-gui_*.deb)
ls -l "$cli_deb" "$gui_deb"
for deb in "$cli_deb" "$gui_deb"; do
    dpkg-deb -f "$deb" Package Version Depends | sed 's/^/    /'
done

echo "--- lintian (errors fail; warnings listed)"
check "lintian reports no error" lintian --fail-on error --tag-display-limit 0 "$cli_deb" "$gui_deb"
sed 's/^/    /' "$work/out"

echo "--- desktop entry and AppStream data"
mkdir "$work/unpacked"
dpkg-deb -x "$gui_deb" "$work/unpacked"
check "desktop-file-validate" desktop-file-validate "$work"/unpacked/usr/share/applications/*.desktop
check "appstreamcli validate" appstreamcli validate --no-net "$work"/unpacked/usr/share/metainfo/*.xml

echo "--- apt-get install"
check "apt-get install ./the packages" $sudo env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$cli_deb" "$gui_deb"
version=$(dpkg-deb -f "$cli_deb" Version)

echo "--- the installed programs"
mkdir "$work/cli" "$work/home"
check "quorvix-update --version" sh -c "/usr/bin/quorvix-update --version | grep -qx 'quorvix-update $version'"
check "quorvix-update --sim=ldrom update-a in a fresh folder" sh -c \
    "cd '$work/cli' && quorvix-update --sim=ldrom update-a && grep -q 'SUCCESS</h1>' log.htm"
check "man -w quorvix-update" man -w quorvix-update
check "man -w quorvix-update-gui quorvix-board-sim quorvix-make-image" \
    man -w quorvix-update-gui quorvix-board-sim quorvix-make-image
check "the udev rule sorts before 73-seat-late.rules" sh -c \
    "ls /usr/lib/udev/rules.d/*quorvix*.rules && [ \"\$(printf '%s\n' 73-seat-late.rules \$(basename /usr/lib/udev/rules.d/*quorvix*.rules) | sort | head -1)\" != 73-seat-late.rules ]"
check "bash completion offers the commands" bash -c \
    "source /usr/share/bash-completion/bash_completion && source /usr/share/bash-completion/completions/quorvix-update &&
     COMP_WORDS=(quorvix-update upd) COMP_CWORD=1 COMP_LINE='quorvix-update upd' COMP_POINT=18 &&
     _quorvix_update quorvix-update upd quorvix-update && [ \"\${COMPREPLY[*]}\" = 'update update-a update-b' ]"

# The window needs an update server for the whole wizard: the generated one on loopback.
QUORVIX_MAKE_IMAGE=/usr/bin/quorvix-make-image tools/serve-updates.sh >"$work/server.out" \
    2>"$work/server.log" &
server=$!
for _ in $(seq 150); do
    [ -s "$work/server.out" ] && break
    sleep 0.1
done
read -r _ port <"$work/server.out" || { cat "$work/server.log"; exit 1; }

# run_window NAME PROGRAM [ARGS]: the window through the whole wizard under Xvfb, in a
# fresh folder without "meta", with a home of its own; screenshots in NAME/shots.
run_window() {
    local name=$1
    shift
    mkdir -p "$work/$name/home"
    (cd "$work/$name" && HOME=$work/$name/home XDG_STATE_HOME="" XDG_CONFIG_HOME=$work/no-config \
        QUORVIX_UPDATE_SERVER=127.0.0.1:$port timeout 120 \
        xvfb-run -a -s "-screen 0 1024x768x24" "$@" --simulate=ldrom --autopilot \
        --screenshots "$work/$name/shots")
}
complete_screen=screen_20_button.png
check "the installed window completes the wizard from the desktop entry's folder" \
    run_window installed /usr/bin/quorvix-update-gui --state-folder
state=$work/installed/home/.local/state/quorvix-update
check "its log is in the state folder, not the working folder" sh -c \
    "grep -q 'SUCCESS</h1>' '$state/log.htm' && [ ! -e '$work/installed/log.htm' ]"

# The same screen from the build's window with the pictures in its working folder, and
# without any: the installed window's must be the first.
mkdir -p "$work/with-meta"
ln -s "$build/meta" "$work/with-meta/meta"
check "the build's window with meta in its folder" run_window with-meta "$build/app/gui/quorvix-update-gui"
check "the build's window without pictures" run_window no-meta "$build/app/gui/quorvix-update-gui"
check "the installed window drew the installed pictures" compare -metric AE \
    "$work/installed/shots/$complete_screen" "$work/with-meta/shots/$complete_screen" null:
check "(and they show: without them the screen differs)" sh -c \
    "! compare -metric AE '$work/no-meta/shots/$complete_screen' '$work/with-meta/shots/$complete_screen' null:"

echo "--- apt-get purge"
check "apt-get purge" $sudo apt-get purge -y -qq -o DPkg::Lock::Timeout=300 quorvix-update quorvix-update-gui
check "nothing is left" sh -c "[ ! -e /usr/bin/quorvix-update ] && [ ! -e /usr/share/quorvix-update ] &&
    [ ! -e /usr/lib/udev/rules.d/60-quorvix-padunit.rules ]"

[ "$failed" -eq 0 ] || { echo "$failed package checks failed"; exit 1; }
echo "all package checks passed"

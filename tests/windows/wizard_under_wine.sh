#!/usr/bin/env bash
# usage: wizard_under_wine.sh GUI_EXE META_DIR OUT_DIR complete|failed
# Runs the Windows wizard under Wine with the simulated board and its autopilot, against
# a loopback FTP update server (complete) or a server that is not there (failed), and
# checks where it ends: the exit status, the screen pictures it saved in OUT_DIR and its
# log. Needs a display (run-wine-tests.sh starts Xvfb) and the native image generator for
# the server (QUORVIX_MAKE_IMAGE, else build/ci or build/default).
set -euo pipefail
gui=$(realpath "$1")
meta=$(realpath "$2")
out=$(realpath -m "$3")
mode=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
wine=${QUORVIX_WINE:-/usr/lib/wine/wine64}
# The autopilot gives up after 120 s; this bounds a window that hangs.
run_limit_s=180

rm -rf "$out"
mkdir -p "$out/work"
ln -s "$meta" "$out/work/meta"

server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT

case "$mode" in
complete)
    "$root/tools/serve-updates.sh" >"$out/server.out" 2>"$out/server.log" &
    server_pid=$!
    for _ in $(seq 1 200); do
        [ -s "$out/server.out" ] && break
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.1
    done
    read -r _ port <"$out/server.out" || { cat "$out/server.log" >&2; exit 1; }
    want_status=0
    ;;
failed)
    # A port that nothing listens on: the update server is down.
    port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    want_status=1
    ;;
*)
    echo "usage: $0 GUI_EXE META_DIR OUT_DIR complete|failed" >&2
    exit 2
    ;;
esac

status=0
(cd "$out/work" &&
    QUORVIX_UPDATE_SERVER=127.0.0.1:$port timeout "$run_limit_s" \
        "$wine" "$gui" --simulate --autopilot --screenshots shots >"$out/stdout" 2>"$out/stderr") ||
    status=$?
cat "$out/stdout"

fail() {
    echo "FAIL ($mode): $*" >&2
    exit 1
}
[ "$status" -eq "$want_status" ] || fail "exit status $status, expected $want_status"
shots=$out/work/shots
[ -f "$shots/screen_-2_button.png" ] || fail "no picture of the start screen with START"
if [ "$mode" = complete ]; then
    grep -q '<h1>Final-ckSum 0xaf25 SUCCESS</h1>' "$out/work/log.htm" ||
        fail "no final checksum success in log.htm"
    [ -f "$shots/screen_20_button.png" ] || fail "no picture of the complete screen"
    ls "$shots"/screen_[0-9]*.png | grep -qv '_20' || fail "no picture of a progress screen"
    grep -q 'reached the complete screen' "$out/stdout" || fail "the autopilot did not say so"
else
    [ -f "$shots/screen_-1_button.png" ] || fail "no picture of the failed screen"
    grep -q 'reached the failed screen' "$out/stdout" || fail "the autopilot did not say so"
    ! grep -q 'SUCCESS' "$out/work/log.htm" || fail "log.htm reports a success"
fi
echo "PASS ($mode): $(ls "$shots" | tr '\n' ' ')"

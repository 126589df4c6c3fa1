#!/usr/bin/env bash
# usage: run_wizard.sh complete|failed OUT_DIR META_DIR|- WIZARD_COMMAND...
# Runs a wizard window (the Windows one through Wine, or the Qt one) on the simulated
# board with its autopilot, against a loopback FTP update server (complete) or a server
# that is not there (failed), in OUT_DIR/work with the pictures of META_DIR (with "-",
# none there: the window must find those beside its program), and checks
# where it ends: the exit status, the screen pictures it saved in OUT_DIR/work/shots and
# its log. The server needs the native image generator (QUORVIX_MAKE_IMAGE, else
# build/ci or build/default).
set -euo pipefail
mode=$1
out=$(realpath -m "$2")
meta=$3
shift 3
root=$(cd "$(dirname "$0")/../.." && pwd)
# The autopilot gives up after 120 s; this bounds a window that hangs, even one that ignores
# the polite signal (a Wine program can, while it is ending).
run_limit_s=180
# Reports paced to 20 ms frames: each progress step lasts about a second, so that the
# progress screens are seen to advance and their pictures are taken while they show.
frame_us=20000

rm -rf "$out"
mkdir -p "$out/work"
[ "$meta" = - ] || ln -s "$(realpath "$meta")" "$out/work/meta"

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
    port=$(/usr/bin/python3 -c \
        'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    want_status=1
    ;;
*)
    echo "usage: $0 complete|failed OUT_DIR META_DIR WIZARD_COMMAND..." >&2
    exit 2
    ;;
esac

status=0
(cd "$out/work" &&
    QUORVIX_UPDATE_SERVER=127.0.0.1:$port timeout --kill-after=10 "$run_limit_s" "$@" \
        --simulate --sim-frame-us "$frame_us" --autopilot --screenshots shots \
        >"$out/stdout" 2>"$out/stderr") || status=$?
cat "$out/stdout"

fail() {
    echo "FAIL ($mode): $*" >&2
    exit 1
}
shots=$out/work/shots
log=$out/work/log.htm
[ "$status" -eq "$want_status" ] || fail "exit status $status, expected $want_status"
[ -f "$shots/screen_-2_button.png" ] || fail "no picture of the start screen with START"
if [ "$mode" = complete ]; then
    grep -q '<h1>Final-ckSum 0xaf25 SUCCESS</h1>' "$log" || fail "no final checksum success in log.htm"
    grep -q 'reached the complete screen' "$out/stdout" || fail "the autopilot did not say so"
    [ -f "$shots/screen_20_button.png" ] || fail "no picture of the complete screen"
    # The timer ran during the transfer: it painted several progress steps.
    steps=$(grep -o 'STATUS_OF_PNG:[0-9]*<' "$log" | sort -u | grep -cE ':([1-9]|1[0-8])<' || true)
    [ "$steps" -ge 5 ] || fail "the timer painted $steps progress steps during the transfer"
else
    grep -q 'reached the failed screen' "$out/stdout" || fail "the autopilot did not say so"
    [ -f "$shots/screen_-1_button.png" ] || fail "no picture of the failed screen"
    ! grep -q 'SUCCESS' "$log" || fail "log.htm reports a success"
fi
echo "PASS ($mode): $(ls "$shots" | tr '\n' ' ')"

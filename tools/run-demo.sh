#!/usr/bin/env bash
# Builds the project and shows the update wizard against the simulated board, fed by an
# update server on the loopback interface. The board arrives in its boot loader a few
# seconds after start, as if plugged in while its two buttons are held; press START.
#
#   tools/run-demo.sh                      the window, for a person to click through
#   tools/run-demo.sh --auto [--screenshots DIR]
#                                          presses START itself and exits 0 once the
#                                          complete screen shows (1 otherwise)
#
# Without a display the window runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# The simulated board's reports are paced to 4 ms frames, so that the progress screens
# can be watched.
gui_args=(--simulate --sim-frame-us 4000)
while [ $# -gt 0 ]; do
    case "$1" in
        --auto) gui_args+=(--autopilot) ;;
        --screenshots) gui_args+=(--screenshots "$(realpath -m "$2")"); shift ;;
        *) echo "usage: tools/run-demo.sh [--auto [--screenshots DIR]]" >&2; exit 2 ;;
    esac
    shift
done

cmake --preset default >/dev/null
# Only what the demo runs: the window (with its pictures) and the image generator that
# the update server uses.
cmake --build --preset default -j "$(nproc)" --target quorvix-update-gui quorvix-make-image

demo=$root/build/demo
rm -rf "$demo"
mkdir -p "$demo"
ln -s "$root/build/default/meta" "$demo/meta"

# The update server: a generated index and the image it names, on a free loopback port.
server_out=$demo/server.out
tools/serve-updates.sh >"$server_out" 2>"$demo/server.log" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 150); do
    [ -s "$server_out" ] && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$demo/server.log" >&2; exit 1; }
    sleep 0.1
done
read -r _ port <"$server_out" || { echo "run-demo: the update server did not start" >&2; exit 1; }
export QUORVIX_UPDATE_SERVER=127.0.0.1:$port
echo "Update server: $QUORVIX_UPDATE_SERVER"

cd "$demo"
gui=("$root/build/default/app/gui/quorvix-update-gui" "${gui_args[@]}")
status=0
if [ -n "${DISPLAY:-}" ]; then
    timeout 300 "${gui[@]}" || status=$?
else
    timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" "${gui[@]}" || status=$?
fi
echo "The debug log is build/demo/log.htm"
grep -o '<h1>Final-ckSum 0x[0-9a-f]* SUCCESS</h1>' log.htm || true
exit "$status"

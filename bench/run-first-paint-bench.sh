#!/usr/bin/env bash
# Times the wizard's window from the program's start until it is on screen (mapped and
# viewable), against an update server on the loopback that accepts the connection and
# never answers. The window must not wait for the server: the goal is 0.5 s.
#
#   bench/run-first-paint-bench.sh [BUILD_DIR] [RUNS]     (defaults: build/ci, 5)
#
# Runs on its own Xvfb display (xvfb-run), whatever DISPLAY says.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
runs=${2:-5}
gui=$build/app/gui/quorvix-update-gui
meta=$build/meta
if [[ ! -x $gui || ! -d $meta ]]; then
    echo "build $gui first: cmake --build --preset ci --target quorvix-update-gui" >&2
    exit 2
fi
if [[ -z ${QUORVIX_BENCH_IN_XVFB:-} ]]; then
    QUORVIX_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$runs"
fi

gui=$(realpath "$gui")
meta=$(realpath "$meta")
exec python3 - "$gui" "$meta" "$runs" <<'PY'
import os, socket, statistics, subprocess, sys, tempfile, threading, time

gui, meta, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
limit_s = 0.5
# Stop looking after this long: a window that has not shown by then has failed.
give_up_s = 30.0

# The silent server: takes every connection and never sends its greeting.
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(16)
port = listener.getsockname()[1]
held = []
def accept_forever():
    while True:
        conn, _ = listener.accept()
        held.append(conn)
threading.Thread(target=accept_forever, daemon=True).start()

def viewable_window():
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        if '"QuorvixPadUnit"' in line:
            wid = line.split()[0]
            info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
            if "Map State: IsViewable" in info:
                return True
    return False

times = []
for run in range(runs):
    with tempfile.TemporaryDirectory() as work:
        os.symlink(meta, os.path.join(work, "meta"))
        env = dict(os.environ, QUORVIX_UPDATE_SERVER=f"ftp://127.0.0.1:{port}",
                   XDG_CONFIG_HOME=os.path.join(work, "no-config"))
        began = time.monotonic()
        program = subprocess.Popen([gui, "--simulate=none"], cwd=work, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shown = None
        while time.monotonic() - began < give_up_s:
            if viewable_window():
                shown = time.monotonic() - began
                break
            time.sleep(0.005)
        program.kill()
        program.wait()
    if shown is None:
        print(f"run {run + 1}: no window within {give_up_s:.0f} s")
        sys.exit(1)
    times.append(shown)
    print(f"run {run + 1}: window on screen after {shown * 1000:.0f} ms")

median = statistics.median(times)
print(f"start to window on screen, silent server: median {median * 1000:.0f} ms, "
      f"max {max(times) * 1000:.0f} ms over {runs} runs (goal {limit_s * 1000:.0f} ms)")
sys.exit(0 if max(times) <= limit_s else 1)
PY

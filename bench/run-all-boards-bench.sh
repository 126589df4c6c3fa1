#!/usr/bin/env bash
# Four simulated boards paced at 1,000 µs frames updated at once with `update-a --all`,
# against one board alone, in one run: the ratio of the wall times (goal at most 1.15)
# and the host processor time per boot-loader packet. Argument: the tool (default: the
# release build's, built when missing); the rest go to every run.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-build/default/cli/quorvix-update}
if [ $# -eq 0 ] && [ ! -x "$tool" ]; then
    cmake --preset default >/dev/null
    cmake --build --preset default -j 2 --target quorvix-update
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$(realpath "$tool")" "$work" "${@:2}" <<'PY'
import glob, os, resource, subprocess, sys, time

tool, work, extra = sys.argv[1], sys.argv[2], sys.argv[3:]

def run(name, boards, *args):
    folder = os.path.join(work, name)
    os.makedirs(folder)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run([tool, f"--sim={boards}", "--sim-frame-us", "1000", *extra, "update-a", *args],
                   cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    packets = sum(open(log, errors="replace").read().count("Wait READ_PKNO_FROM_FW(")
                  for log in glob.glob(os.path.join(folder, "log*.htm")))
    return wall, cpu, packets

one = run("one", "ldrom")
four = run("four", "ldrom*4", "--all")
for name, (wall, cpu, packets) in (("1 board", one), ("4 boards --all", four)):
    print(f"{name:15} {wall:6.2f} s wall, {cpu:6.3f} s CPU, {packets:5} packets, "
          f"{cpu / packets * 1e6:6.1f} µs CPU per packet")
ratio = four[0] / one[0]
print(f"wall time 4 boards / 1 board: {ratio:.3f} (goal <= 1.15: {'met' if ratio <= 1.15 else 'NOT met'})")
PY

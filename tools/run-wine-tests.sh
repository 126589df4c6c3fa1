#!/usr/bin/env bash
# Cross-builds core, the command-line tool and the tests for Windows (mingw-w64) and runs
# the tests under Wine, among them a comparison with the tool built for this machine
# (build/ci, when tools/run-tests.sh has built it).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export WINEDEBUG=-all
# The prefix the windows test preset names too.
export WINEPREFIX="$PWD/build/windows/wine"

native_cli=()
if [ -x build/ci/cli/quorvix-update ]; then
    native_cli=(-DQUORVIX_NATIVE_CLI="$PWD/build/ci/cli/quorvix-update")
else
    echo "No build/ci/cli/quorvix-update: the comparison with the native tool is left out."
fi

echo "=== Wine ==="
# One wineserver for the whole run (the build runs the image generator under Wine too):
# without it every program starts one of its own (seconds each), and listing the tests
# of a program can hang on a fresh prefix.
mkdir -p "$WINEPREFIX"
"$wine" wineboot --init
"$wineserver" -w
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$wine" wineboot

echo "=== windows build ==="
cmake --preset windows "${native_cli[@]}" >/dev/null
cmake --build --preset windows -j "$jobs"

echo "=== windows tests (Wine) ==="
ctest --preset windows -j "$jobs" --timeout 600

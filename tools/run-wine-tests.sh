#!/usr/bin/env bash
# Cross-builds core, the command-line tool, the wizard window, the release ZIP and the
# tests for Windows (mingw-w64) and runs the tests under Wine on a virtual display (Xvfb):
# among them the wizard from the unpacked release to the complete screen and to the failed
# screen, and comparisons with the tool and the window built for this machine (build/ci,
# whose picture tools, window and image generator this script builds when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
# One display for the whole run: Wine's desktop stays with the display it started on.
if [ -z "${QUORVIX_WINE_DISPLAY:-}" ]; then
    export QUORVIX_WINE_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
jobs=$(nproc)
# Every Windows program starts through tools/wine, which fixes the address layout.
wine=$PWD/tools/wine
wineserver=/usr/lib/wine/wineserver
export WINEDEBUG=-all
# The prefix the windows test preset names too.
export WINEPREFIX="$PWD/build/windows/wine"

echo "=== native picture tools, window and image generator (build/ci) ==="
[ -f build/ci/CMakeCache.txt ] || cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs" --target quorvix-draw-pictures quorvix-draw-resources \
    quorvix-update-gui quorvix-make-image
native=(-DQUORVIX_NATIVE_PICTURE_TOOLS="$PWD/build/ci/tools/pictures"
        -DQUORVIX_NATIVE_GUI="$PWD/build/ci/app/gui/quorvix-update-gui")
if [ -x build/ci/cli/quorvix-update ]; then
    native+=(-DQUORVIX_NATIVE_CLI="$PWD/build/ci/cli/quorvix-update")
else
    echo "No build/ci/cli/quorvix-update: the comparison with the native tool is left out."
fi

echo "=== Wine ==="
# One wineserver for the whole run (the build runs the image generator under Wine too):
# without it every program starts one of its own (seconds each), and listing the tests
# of a program can hang on a fresh prefix.
mkdir -p "$WINEPREFIX"
# A server left running for this prefix (a persistent one never ends by itself) would
# keep the wait below from returning.
"$wineserver" -k 2>/dev/null || true
"$wine" wineboot --init
if ! timeout 120 "$wineserver" -w; then
    echo "Wine's first start did not end within 120 s" >&2
    exit 1
fi
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$wine" wineboot
# Wine has no Arial: the screens' texts take its metric twin, as the Qt window does.
"$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ \
    /d 'Liberation Sans' /f >/dev/null

echo "=== windows build ==="
cmake --preset windows "${native[@]}" >/dev/null
cmake --build --preset windows -j "$jobs"

echo "=== windows tests (Wine) ==="
ctest --preset windows -j "$jobs" --timeout 600

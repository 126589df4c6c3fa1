#!/usr/bin/env bash
# usage: screens_same_as_qt.sh WINE_COMPLETE_SHOTS WINE_FAILED_SHOTS QT_GUI META_DIR OUT_DIR
# Runs the Qt window through the same two runs as the Windows window (run_wizard.sh,
# complete and failed) and compares their pictures of the start, progress, failed and
# complete screens pixel by pixel over the 640x480 screen. Writes each pair side by side
# (Qt left, Windows right) into OUT_DIR.
#
# Both windows draw the same pictures with the same font (Liberation Sans for Arial); what
# remains is how the two text engines place and smooth the same glyphs, a pixel or two.
# So both pictures are blurred first (Gaussian, sigma 3 pixels), and then at most 2,000 of
# the screen's 307,200 pixels (0.65%) may differ by more than 15% of the colour range.
# Measured: 118 to 1,006; a failed screen drawn without its texts: 6,215.
set -euo pipefail
wine_complete=$(realpath "$1")
wine_failed=$(realpath "$2")
qt_gui=$(realpath "$3")
meta=$(realpath "$4")
out=$(realpath -m "$5")
here=$(cd "$(dirname "$0")" && pwd)
blur=0x3
fuzz=15%
limit=2000

rm -rf "$out"
mkdir -p "$out/cropped"
export QT_QPA_PLATFORM=offscreen
"$here/run_wizard.sh" complete "$out/qt-complete" "$meta" "$qt_gui" >/dev/null
"$here/run_wizard.sh" failed "$out/qt-failed" "$meta" "$qt_gui" >/dev/null
qt_complete=$out/qt-complete/work/shots
qt_failed=$out/qt-failed/work/shots

# crop PICTURE NAME: the 640x480 screen, without what lies beyond it in either window,
# and a blurred copy of it.
crop() {
    convert "$1" -crop 640x480+0+0 +repage "$out/cropped/$2.png"
    convert "$out/cropped/$2.png" -blur "$blur" "$out/cropped/$2-blurred.png"
    echo "$out/cropped/$2.png"
}

# differing A B: the number of pixels of the blurred copies that differ by more than the
# fuzz.
differing() {
    compare -metric AE -fuzz "$fuzz" "${1%.png}-blurred.png" "${2%.png}-blurred.png" null: 2>&1 ||
        true
}

failed=0
check() {
    local name=$1 qt=$2 windows=$3
    local a b n
    a=$(crop "$qt" "qt-$name")
    b=$(crop "$windows" "windows-$name")
    n=$(differing "$a" "$b")
    convert "$a" "$b" +append "$out/$name.png"
    if [ "$n" -le "$limit" ] 2>/dev/null; then
        echo "same: $name ($n pixels differ, limit $limit)"
    else
        echo "DIFFERENT: $name ($n pixels differ, limit $limit)" >&2
        failed=1
    fi
}

check start "$qt_complete/screen_-2_button.png" "$wine_complete/screen_-2_button.png"
check progress "$qt_complete/screen_9.png" "$wine_complete/screen_9.png"
check failed "$qt_failed/screen_-1_button.png" "$wine_failed/screen_-1_button.png"
check complete "$qt_complete/screen_20_button.png" "$wine_complete/screen_20_button.png"

# The comparison tells screens apart: the start screen is not the complete screen.
n=$(differing "$out/cropped/qt-start.png" "$out/cropped/windows-complete.png")
if [ "$n" -le "$limit" ] 2>/dev/null; then
    echo "the comparison cannot tell the start and complete screens apart ($n)" >&2
    failed=1
fi
exit "$failed"

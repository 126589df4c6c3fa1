#!/usr/bin/env bash
# usage: wizard_from_release.sh RELEASE_ZIP OUT_DIR
# Unpacks the Windows release into a folder whose path has a space, as a user might, and
# runs both of its programs under Wine: the command-line tool's version, and the wizard
# from start to the complete screen (run_wizard.sh complete), started in another folder,
# so that it takes its pictures from beside itself.
set -euo pipefail
zip=$(realpath "$1")
out=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
wine=${QUORVIX_WINE:-$here/../../tools/wine}

rm -rf "$out"
mkdir -p "$out/Downloaded files"
(cd "$out/Downloaded files" && cmake -E tar xf "$zip")
release=$(find "$out/Downloaded files" -mindepth 1 -maxdepth 1 -type d)
for file in quorvix-update-gui.exe quorvix-update.exe README.txt meta/bar.png meta/TP5/complete.png; do
    [ -f "$release/$file" ] || { echo "FAIL: the release has no $file" >&2; exit 1; }
done
version=$(cd "$release" && "$wine" ./quorvix-update.exe --version)
echo "unpacked: $(basename "$release"), quorvix-update.exe --version: $version"
"$here/run_wizard.sh" complete "$out/run" - "$wine" "$release/quorvix-update-gui.exe"

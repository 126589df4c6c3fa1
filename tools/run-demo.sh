#!/usr/bin/env bash
# Builds the project and runs the update against the simulated board.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
mkdir -p build/demo
cd build/demo
../default/cli/quorvix-update --sim=ldrom ask-mode
echo "The debug log is build/demo/log.htm"

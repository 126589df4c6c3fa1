#!/usr/bin/env bash
# Checks the formatting, builds the project twice (warnings as errors; AddressSanitizer with
# UndefinedBehaviorSanitizer) and runs every test in both builds, then builds the Debian
# packages from the first build and tries them installed, fuzzes every input from outside
# for a bounded time, builds the programs for Windows and runs their tests under Wine, and
# last runs the end-to-end tests in a virtual machine with the first build.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

echo "=== formatting ==="
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

for preset in ci sanitize; do
    echo "=== $preset build ==="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "=== $preset tests ==="
    ctest --preset "$preset" -j "$jobs" --timeout 600
done

echo "=== Debian packages: built, checked, installed, tried and purged ==="
tools/run-package-tests.sh build/ci

echo "=== fuzzing every input from outside ==="
tools/run-fuzz.sh

echo "=== the Windows build's tests under Wine ==="
tools/run-wine-tests.sh

echo "=== end-to-end tests through the kernel's HID stack (qemu) ==="
tests/e2e/run.sh build/ci

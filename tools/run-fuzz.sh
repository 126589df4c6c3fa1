#!/usr/bin/env bash
# Builds the fuzz targets of the HEX decoders and the image check with clang's libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs each for a bounded time
# (FUZZ_SECONDS, 20 by default). Fails on any crash or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
build=build/fuzz

cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 2

for target in fuzz_load_hex_image fuzz_read_hex_record fuzz_verify_hex_image; do
    echo "=== $target (${seconds} s) ==="
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    # The seeds stay in the source tree; what the fuzzer finds grows in the build folder.
    "$build/$target" "$corpus" fuzz/corpus -dict=fuzz/hex.dict -max_len=4096 \
        -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/$target-" \
        2>"$build/$target.log" || {
        tail -n 60 "$build/$target.log"
        echo "FAIL $target: see $build/$target.log"
        exit 1
    }
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$build/$target.log" || true
done
echo "fuzzing: no crash, no sanitizer report"

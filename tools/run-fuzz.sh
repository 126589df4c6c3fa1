#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time (FUZZ_SECONDS each, 12 by
# default). Fails on any crash, sanitizer report or input that runs longer than
# FUZZ_INPUT_TIMEOUT seconds (a wait without a bound); prints how many inputs each ran.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-12}
input_timeout=${FUZZ_INPUT_TIMEOUT:-10}
build=build/fuzz

cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 2

# target, seeds (in fuzz/corpus), dictionary, longest input
targets=(
    "fuzz_load_hex_image   hex      hex.dict      4096"
    "fuzz_read_hex_record  hex      hex.dict      4096"
    "fuzz_verify_hex_image hex      hex.dict      4096"
    "fuzz_update_index     index    index.dict    2048"
    "fuzz_settings         settings settings.dict 1024"
    "fuzz_board_replies    replies  replies.dict  4096"
)

for row in "${targets[@]}"; do
    read -r target seeds dict max_len <<<"$row"
    echo "=== $target (${seconds} s) ==="
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    # The seeds stay in the source tree; what the fuzzer finds grows in the build folder.
    "$build/$target" "$corpus" "fuzz/corpus/$seeds" -dict="fuzz/$dict" -max_len="$max_len" \
        -max_total_time="$seconds" -timeout="$input_timeout" -print_final_stats=1 \
        -artifact_prefix="$build/$target-" 2>"$build/$target.log" || {
        tail -n 60 "$build/$target.log"
        echo "FAIL $target: see $build/$target.log"
        exit 1
    }
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$build/$target.log" || true
done
echo "fuzzing: no crash, no sanitizer report"

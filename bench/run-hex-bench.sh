#!/usr/bin/env bash
# Builds the release configuration and times LoadHexImage against
# `objcopy -I ihex -O binary` on the same text of about 50 MB, in one run.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default -j 2 --target bench_hex_image
json=$(mktemp)
trap 'rm -f "$json"' EXIT
build/default/bench/bench_hex_image --benchmark_out="$json" --benchmark_out_format=json "$@"
python3 - "$json" <<'PY'
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
def scale(b):
    return {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
print()
for name, b in runs.items():
    cpu = b.get("child_cpu_s") or b["cpu_time"] * scale(b)
    per_run = b["bytes_per_second"] * b["real_time"] * scale(b)
    print(f"{name:26} {b['bytes_per_second'] / 1e6:8.1f} MB/s by real time, "
          f"{per_run / cpu / 1e6:8.1f} MB/s by processor time")
load = runs["BM_LoadHexImage_50MB"]
for name in ("BM_Objcopy_50MB", "BM_ObjcopyAddressed_50MB"):
    other = runs[name]
    real = other["real_time"] * scale(other) / (load["real_time"] * scale(load))
    cpu = other["child_cpu_s"] / (load["cpu_time"] * scale(load))
    print(f"{name} / BM_LoadHexImage_50MB: {real:.1f} by real time, {cpu:.1f} by processor time")
PY

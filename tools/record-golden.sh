#!/usr/bin/env bash
# Records the golden recordings of tests/traffic/golden/ again, against the simulated
# board: NAME.jsonl (the HID traffic) and NAME.log.htm (the log it gives) for each case of
# cases.txt. Run it after an intended change of what the host sends, or of the simulated
# board, and commit what changed with the change. TOOL defaults to the ci build's
# quorvix-update, built first.
set -euo pipefail
cd "$(dirname "$0")/.."
golden=$PWD/tests/traffic/golden
tool=${1:-}
if [ -z "$tool" ]; then
    cmake --preset ci >/dev/null
    cmake --build --preset ci -j "$(nproc)" --target quorvix-update >/dev/null
    tool=$PWD/build/ci/cli/quorvix-update
fi
tool=$(realpath "$tool")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

while read -r name expected command board; do
    case "$name" in '' | '#'*) continue ;; esac
    mkdir "$work/$name"
    status=0
    # shellcheck disable=SC2086 # the board's options are words of their own
    (cd "$work/$name" && "$tool" $board --record "$name.jsonl" "$command" >stdout 2>stderr) ||
        status=$?
    if [ "$status" -ne "$expected" ]; then
        echo "$name: exit status $status, expected $expected; nothing recorded" >&2
        sed 's/^/    /' "$work/$name/stderr" >&2
        exit 1
    fi
    cp "$work/$name/$name.jsonl" "$golden/$name.jsonl"
    cp "$work/$name/log.htm" "$golden/$name.log.htm"
    echo "recorded $name ($(wc -l <"$golden/$name.jsonl") lines)"
done <"$golden/cases.txt"

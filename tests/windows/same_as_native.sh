#!/usr/bin/env bash
# usage: same_as_native.sh NATIVE_TOOL WINDOWS_TOOL
# Runs the same command lines with the tool built for this machine and with the Windows
# build (a command that runs it through its emulator), each in a fresh folder, and checks
# that both give the same exit status, output, "log.htm" (line ends aside) and simulated
# board dumps.
#
# The simulated board runs on the real clock, as a board does: a ready status that falls
# between the drop of stale reports and a B data line is read before that line's echo, and
# logged as such. How often that happens depends on how busy the machine is, so those log
# lines are left out of the comparison; every other line must be the same.
set -u
native=$(realpath "$1")
windows=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# Each case: the arguments, then after "|" a file that both runs must have written, if any.
cases=(
    "--sim=ldrom --sim-dump d update-a|d/aprom.bin"
    "--sim=app --sim-dump d update-b|d/bflash.bin"
    "--sim=ldrom --sim-fault=bad-checksum@3 update-a|"
    "--sim=app-028e ask-mode|"
    "--sim=none ask-mode|"
    "--sim=x1 list|"
)

# run DIR COMMAND...: runs in DIR, keeping status, output and error output there.
run() {
    local dir=$1
    shift
    mkdir -p "$dir"
    (cd "$dir" && "$@" >stdout 2>stderr)
    echo $? >"$dir/status"
}
text() { tr -d '\r' <"$1"; }
# log.htm without the lines that depend on the machine's load (see above).
log_text() { text "$1" | grep -vF "Readfile() returned OK, but it's not status, retry until"; }

for i in "${!cases[@]}"; do
    written=${cases[$i]#*|}
    read -ra args <<<"${cases[$i]%|*}"
    run "$work/$i/native" "$native" "${args[@]}"
    run "$work/$i/windows" "$windows" "${args[@]}"
    problems=()
    if [ -n "$written" ]; then
        for side in native windows; do
            [ -s "$work/$i/$side/$written" ] || problems+=("the $side run wrote no $written")
        done
    fi
    for file in status stdout stderr; do
        [ -f "$work/$i/native/$file" ] || continue
        cmp -s <(text "$work/$i/native/$file") <(text "$work/$i/windows/$file" 2>/dev/null) ||
            problems+=("$file differs")
    done
    if [ -f "$work/$i/native/log.htm" ]; then
        cmp -s <(log_text "$work/$i/native/log.htm") \
            <(log_text "$work/$i/windows/log.htm" 2>/dev/null) || problems+=("log.htm differs")
    fi
    if [ -d "$work/$i/native/d" ]; then
        diff -r "$work/$i/native/d" "$work/$i/windows/d" >/dev/null 2>&1 ||
            problems+=("the dumps differ")
    fi
    if [ ${#problems[@]} -eq 0 ]; then
        echo "same: ${args[*]}"
    else
        echo "FAIL ${args[*]}: ${problems[*]}"
        diff <(log_text "$work/$i/native/log.htm") <(log_text "$work/$i/windows/log.htm") |
            head -20
        failed=$((failed + 1))
    fi
done
[ "$failed" -eq 0 ]

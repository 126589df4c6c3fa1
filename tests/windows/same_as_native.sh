#!/usr/bin/env bash
# usage: same_as_native.sh NATIVE_TOOL WINDOWS_TOOL
# Runs the same command lines with the tool built for this machine and with the Windows
# build (a command that runs it through its emulator), each in a fresh folder, and checks
# that both give the same exit status, output, "log.htm" (line ends aside) and simulated
# board dumps.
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
    for file in status stdout stderr log.htm; do
        [ -f "$work/$i/native/$file" ] || continue
        cmp -s <(text "$work/$i/native/$file") <(text "$work/$i/windows/$file" 2>/dev/null) ||
            problems+=("$file differs")
    done
    if [ -d "$work/$i/native/d" ]; then
        diff -r "$work/$i/native/d" "$work/$i/windows/d" >/dev/null 2>&1 ||
            problems+=("the dumps differ")
    fi
    if [ ${#problems[@]} -eq 0 ]; then
        echo "same: ${args[*]}"
    else
        echo "FAIL ${args[*]}: ${problems[*]}"
        diff <(text "$work/$i/native/log.htm") <(text "$work/$i/windows/log.htm") | head -20
        failed=$((failed + 1))
    fi
done
[ "$failed" -eq 0 ]

#!/usr/bin/env bash
# usage: debugger_output_test.sh WINDOWS_TOOL
# Every log text reaches the debugger output too: under Wine, OutputDebugStringA prints it
# on the debug channel "debugstr" when that channel is switched on.
set -u
tool=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$work" || exit 1
WINEDEBUG=warn+debugstr "$tool" --sim=ldrom isp-version >stdout 2>stderr
status=$?

failed=0
# Wine quotes the text as C does: the line end shows as \n.
for text in '"<pre>\n"' '" OpenDeviceUsb( 0416, a316) Success\n"'; do
    if ! grep -qF "debugstr:OutputDebugStringA $text" stderr; then
        echo "FAIL: $text is not on the debugger output"
        failed=1
    fi
done
if [ "$status" -ne 0 ] || ! grep -qF " OpenDeviceUsb( 0416, a316) Success" log.htm; then
    echo "FAIL: the command itself failed (status $status) or wrote no log"
    failed=1
fi
if [ "$failed" -ne 0 ]; then
    echo "--- debug channel output:"
    grep -F debugstr stderr | head -n 20
    exit 1
fi
echo "PASS: the log's texts are on the debugger output"

#!/usr/bin/env bash
# Runs quorvix-update as a user would and checks its exit status, output and log.
# Each case runs in a folder of its own; "log.htm" is read from there.
set -u
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# check NAME EXPECTED_STATUS COMMAND...: runs the command in a fresh folder.
run() {
    case_dir="$work/$1"
    mkdir -p "$case_dir"
    (cd "$case_dir" && "${@:3}" >stdout 2>stderr)
    status=$?
    if [ "$status" -ne "$2" ]; then
        fail "$1" "exit status $status, expected $2"
        return 1
    fi
    return 0
}
fail() {
    echo "FAIL $1: $2"
    [ -f "$work/$1/stderr" ] && sed 's/^/    stderr: /' "$work/$1/stderr" | head -20
    failed=$((failed + 1))
}
pass() { passed=$((passed + 1)); }
# The tool's texts end their lines as the platform does; the checks read "\n" for both.
text_of() { tr -d '\r' <"$work/$1/$2"; }
# holds NAME FILE TEXT: the file holds TEXT (printf escapes allowed).
holds() {
    if text_of "$1" "$2" | grep -qF -- "$(printf "$3")"; then return 0; fi
    fail "$1" "$2 does not hold $(printf '%q' "$(printf "$3")")"
    return 1
}
begins() {
    local want
    want=$(printf "$3")
    if [ "$(text_of "$1" "$2" | head -c ${#want})" == "$want" ]; then return 0; fi
    fail "$1" "$2 does not begin with $(printf '%q' "$want")"
    return 1
}

run ldrom 0 "$tool" --sim=ldrom ask-mode &&
    begins ldrom log.htm '<pre>\n' &&
    holds ldrom log.htm ' OpenDeviceUsb( 0416, a316) Success' && pass

run alt028e 0 "$tool" --sim=app-028e ask-mode &&
    holds alt028e log.htm '<h2>WIN10? OpenDeviceUsb( 045E, 028E) Success</h2>' &&
    holds alt028e log.htm ' findUsbProduct(): P3P4 Family' && pass

run none 1 "$tool" --sim=none ask-mode &&
    holds none stderr 'ERROR (in findUsb): VIDPID Uknow' &&
    holds none stderr 'hint: no identity of the board answered' && pass

# What the hint says when the boot loader is wanted: nothing there, or the application.
run hint-nothing 1 "$tool" --sim=none update-a &&
    holds hint-nothing stderr "hint: the board's boot loader (0416:a316) is not attached" &&
    holds hint-nothing stderr "shows none of the board's identities" &&
    holds hint-nothing stderr 'hold PS and SHARE/SELECT' && pass
run hint-application 1 "$tool" --sim=app update-a &&
    holds hint-application stderr "shows VIDPID_P3P4 (045e:02d1)" && pass

run list-none 0 "$tool" --sim=none list && holds list-none stdout 'No HID device is present.' && pass

run list-x1 0 "$tool" --sim=x1 list && holds list-x1 stdout 'X1_UPGB_VIDPID' &&
    holds list-x1 stdout 'VIDPID_P3P4' && pass

run log-option 0 "$tool" --sim=ldrom --log other.htm ask-mode &&
    holds log-option other.htm 'OpenDeviceUsb( 0416, a316)' && pass

run help 0 "$tool" --help && holds help stdout 'ask-mode' && pass
run version 0 "$tool" --version && holds version stdout 'quorvix-update ' && pass
run unknown-command 2 "$tool" --sim=none frobnicate && pass
run unknown-board 2 "$tool" --sim=toaster ask-mode && pass
run unknown-fault 2 "$tool" --sim=ldrom --sim-fault=melt ask-mode && pass
run dump-without-sim 2 "$tool" --sim-dump d ask-mode && pass
run no-command 2 "$tool" --sim=ldrom && pass

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

#!/usr/bin/env bash
# Runs quorvix-update as a user would and checks its exit status, output and log.
# Each case runs in a folder of its own; "log.htm" is read from there.
set -u
tool=$1
source "$(dirname "$0")/../support/cli_cases.sh"

# begins NAME FILE TEXT: the file begins with TEXT (printf escapes allowed).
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

finish

#!/usr/bin/env bash
# Runs the board commands of quorvix-update against the simulated board as a user
# would, each case in a folder of its own. Arguments: the tool, the HEX file of the
# embedded B image (to compare what the board received with).
set -u
tool=$1
image_b=$2
source "$(dirname "$0")/../support/cli_cases.sh"

# ends NAME FILE TEXT: the file ends with TEXT.
ends() {
    local want
    want=$(printf "$3"; echo x)
    want=${want%x}
    if [ "$(text_of "$1" "$2" | tail -c ${#want}; echo x)" == "${want}x" ]; then return 0; fi
    fail "$1" "$2 does not end with $(printf '%q' "$want")"
    return 1
}
# only_hints NAME FILE: the file holds "hint:" lines and nothing else.
only_hints() {
    if ! grep -qv '^hint: ' "$work/$1/$2"; then return 0; fi
    fail "$1" "$2 holds more than hints"
    return 1
}
# same_as_image NAME: the B flash dump equals the data bytes of the B image.
same_as_image() {
    "$tool" decode "$image_b" -o "$work/$1/expected.bin" >/dev/null || {
        fail "$1" "cannot decode $image_b"
        return 1
    }
    if [ "$(stat -c %s "$work/$1/expected.bin")" -eq 8192 ] &&
        cmp -s "$work/$1/expected.bin" "$work/$1/d/bflash.bin"; then return 0; fi
    fail "$1" "d/bflash.bin differs from the 8,192 data bytes of the B image"
    return 1
}

run update-b 0 "$tool" --sim=app --sim-dump d update-b &&
    holds update-b log.htm '\n<h1>transfered B code, Done</h1>\n' &&
    holds update-b log.htm '(Status) bit7_ 11000100 _bit0\n' &&
    holds update-b log.htm '(Status) bit7_ 11010000 _bit0\n' &&
    same_as_image update-b && pass

run update-b-file 0 "$tool" --sim=app --sim-dump d update-b --image "$image_b" &&
    same_as_image update-b-file && pass

run update-b-lost 0 "$tool" --sim=app --sim-fault=lost-status@3 --sim-fault=bad-echo@7 update-b &&
    holds update-b-lost log.htm " Readfile() returned OK, but it's not status" &&
    holds update-b-lost log.htm ' CheckSum Fail! try again ...\n' && pass

run update-b-missing 1 "$tool" --sim=app update-b --image nowhere.hex &&
    holds update-b-missing stderr 'ERROR (UpdateB): Open file = fail' && pass

# The board writes its chip in silence for longer than a read waits.
run update-b-quiet-burn 0 "$tool" --sim=app --sim-fault=quiet-burn@8000 update-b &&
    holds update-b-quiet-burn log.htm ' Status read: no report within 5000 ms\n' &&
    holds update-b-quiet-burn log.htm '(Status) bit7_ 11010000 _bit0\n' && pass

run update-b-refused 1 "$tool" --sim=app --sim-fault=refuse update-b &&
    holds update-b-refused stderr 'ERROR (UpdateB): STATUS = NOT READY' && pass

run update-b-usage 2 "$tool" --sim=app update-b --image && pass

run start-a 0 "$tool" --sim=app start-a &&
    ends start-a log.htm ' Success startA (found LDROM)\n' && pass

# Takes 31 s of real time: the boot loader comes only after the 30 s bound.
run start-a-late 1 "$tool" --sim=app --sim-fault=ldrom-delay@31000 start-a &&
    holds start-a-late stderr 'ERROR (sa/LDROM not found): Program will restart since timeout.' &&
    pass

run quit-a 0 "$tool" --sim=ldrom quit-a &&
    holds quit-a log.htm ' RunApRom(), send CMD_GET_VERSION' && pass
# A boot loader that takes CMD_RUN_APROM and stays: only its leaving confirms the command.
run quit-a-stuck 1 "$tool" --sim=ldrom --sim-fault=stuck-ldrom quit-a &&
    holds quit-a-stuck stderr 'ERROR (RunApRom): The boot loader did not start the application' &&
    pass
# The version request goes unanswered, so CMD_RUN_APROM carries number 1 as designed: the
# board leaves all the same, but the run fails on the board's protocol violation.
run quit-a-violation 1 "$tool" --sim=ldrom --sim-fault=no-reply@1 quit-a &&
    holds quit-a-violation stderr 'VIOLATION ldrom: packet number 1, expected 3' && pass
run quit-a-no-ldrom 1 "$tool" --sim=app quit-a &&
    holds quit-a-no-ldrom stderr 'ERROR (qa): LDROM NOT FOUND' && pass

run quit-b 0 "$tool" --sim=app quit-b && holds quit-b log.htm ' Sended (Quit42) (Quit20)\n' && pass

run device-info 0 "$tool" --sim=app device-info &&
    holds device-info stderr 'Device Info (no EP0): ' && pass

run x1-cmd30 0 "$tool" --sim=x1 x1-cmd30 && pass
run x1-quit4220 0 "$tool" --sim=x1 x1-quit4220 && pass
# The wizard's quiet mode shows no alert for it; only the hint follows the failure.
run x1-quit41-absent 1 "$tool" --sim=app x1-quit41 &&
    holds x1-quit41-absent stderr 'hint: the X1 command interface (0c12:1cf7) is not attached' &&
    only_hints x1-quit41-absent stderr && pass

finish

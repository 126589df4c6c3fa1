#!/usr/bin/env bash
# The boot loader's commands of quorvix-update as a user runs them against the simulated
# board, each case in a fresh folder; "log.htm" is read from there.
set -u
tool=$1
maker=$2
source "$(dirname "$0")/../support/cli_cases.sh"

# occurs NAME FILE TEXT N: the text occurs N times in the file.
occurs() {
    local n
    n=$(text_of "$1" "$2" | grep -oF -- "$3" | wc -l)
    [ "$n" -eq "$4" ] && return 0
    fail "$1" "$2 holds \"$3\" $n times, expected $4"
    return 1
}

# The embedded A image as the decoder makes it from its HEX text, to compare with.
mkdir -p "$work/ref"
(cd "$work/ref" && "$maker" --id 305 -o A.hex && "$tool" decode A.hex -o A.bin >/dev/null) ||
    { echo "FAIL ref: can't make image 305"; exit 1; }

run update-a 0 "$tool" --sim=ldrom --sim-dump d update-a &&
    occurs update-a log.htm "ckSum_w:" 734 &&
    occurs update-a log.htm " remain " 735 &&
    holds update-a log.htm "*** 8 bytes in the LAST PACKAGE, PACK NUMBER =1473 (05c1) ***" &&
    holds update-a log.htm "<h1>Final-ckSum 0xaf25 SUCCESS</h1>" &&
    holds update-a log.htm "<h1>transfered A code, Done</h1>" &&
    same update-a update-a/d/aprom.bin ref/A.bin && pass

run stale 0 "$tool" --sim=ldrom --sim-fault=stale@3 --sim-dump d update-a &&
    holds stale log.htm "<h1>Final-ckSum 0xaf25 SUCCESS</h1>" &&
    same stale stale/d/aprom.bin ref/A.bin && pass

# fault_case NAME FAULT ALERT: the fault ends the update with its alert and no success.
fault_case() {
    run "$1" 1 "$tool" --sim=ldrom --sim-fault="$2" update-a &&
        holds "$1" stderr "$3" && lacks "$1" log.htm "SUCCESS" &&
        lacks "$1" log.htm "transfered A code" && pass
}
fault_case no-reply no-reply@5 "ERROR (READ_PKNO): No reply with packet number 000a"
fault_case unplug unplug@9 "ERROR (READ_PKNO): The boot loader has left the bus"
fault_case bad-checksum bad-checksum@7 "ERROR (UPDATEA): CHECKSUM FAIL"
fault_case bad-final bad-final "ERROR (ua): Final-ckSum returned af26 (should be af25) not match"

cp "$work/ref/A.hex" "$work/A.hex"
run user-file 0 "$tool" --sim=ldrom --sim-dump d update-a --image ../A.hex --checksum 0xAF25 &&
    holds user-file log.htm "<h1>Final-ckSum 0xaf25 SUCCESS</h1>" &&
    same user-file user-file/d/aprom.bin ref/A.bin && pass
run user-file-sum 1 "$tool" --sim=ldrom update-a --image ../A.hex --checksum af24 &&
    holds user-file-sum stderr "ERROR (ua): Final-ckSum returned af25 (should be af24) not match" &&
    pass
run user-file-missing 1 "$tool" --sim=ldrom update-a --image nothing.hex --checksum 0xaf25 &&
    holds user-file-missing stderr 'ERROR: Fail to load "nothing.hex"' &&
    lacks user-file-missing log.htm "OpenDeviceUsb" && pass
sed '5s/^:10/:11/' "$work/A.hex" >"$work/broken.hex"
run user-file-broken 1 "$tool" --sim=ldrom update-a --image ../broken.hex --checksum 0xaf25 &&
    holds user-file-broken stderr "ERROR (image)" &&
    lacks user-file-broken log.htm "OpenDeviceUsb" && pass
# A standard HEX file beyond 64 KB as srec_cat writes it: records of 32 bytes and an
# extended linear address record for the second segment.
head -c 70008 /dev/urandom >"$work/big.bin"
srec_cat "$work/big.bin" -binary -o "$work/big.hex" -intel
big_sum=$(od -An -v -tu1 "$work/big.bin" | awk '{ for (i = 1; i <= NF; i++) s += $i }
    END { printf "0x%04x", s % 65536 }')
run srec-cat-70k 0 "$tool" --sim=ldrom --sim-dump d update-a --image ../big.hex --checksum "$big_sum" &&
    occurs srec-cat-70k log.htm "(IDX65535)" 1 &&
    holds srec-cat-70k log.htm "<h1>Final-ckSum $big_sum SUCCESS</h1>" &&
    same srec-cat-70k srec-cat-70k/d/aprom.bin big.bin && pass

run image-without-checksum 2 "$tool" --sim=ldrom update-a --image ../A.hex && pass
run checksum-not-hex 2 "$tool" --sim=ldrom update-a --image ../A.hex --checksum 0xag25 && pass
run checksum-too-long 2 "$tool" --sim=ldrom update-a --image ../A.hex --checksum 0x1af25 && pass

run isp-version 0 "$tool" --sim=ldrom isp-version &&
    holds isp-version stderr "CMD_GET_VERSION: 00 a7 00 00 00" &&
    holds isp-version stderr "(PackNo)02 00 00 00" && holds isp-version stderr "(IspVer)27" && pass
run isp-version-none 1 "$tool" --sim=none isp-version &&
    holds isp-version-none stderr "ERROR (K10): aCodeDevice = NULL" && pass

run sync 0 "$tool" --sim=ldrom sync && holds sync log.htm " syncPackno(0001) success." && pass
run sync-none 1 "$tool" --sim=none sync &&
    holds sync-none stderr "ERROR (K17): aCodeDevice = NULL" && pass

run run-aprom 0 "$tool" --sim=x1-ldrom run-aprom &&
    holds run-aprom stderr "found ApRom (found X1_UPGB_VIDPID): RunApRom() Success" &&
    holds run-aprom log.htm " RunApRom() Success, found X1_UPGB_VIDPID" && pass
run run-aprom-p3p4 1 "$tool" --sim=ldrom run-aprom &&
    holds run-aprom-p3p4 stderr "ERROR (RunApRom)" &&
    lacks run-aprom-p3p4 log.htm "Success, found" && pass

finish

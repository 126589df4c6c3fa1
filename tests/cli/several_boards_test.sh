#!/usr/bin/env bash
# Several boards attached at once: their ids, choosing one, refusing to guess, updating
# all of them in parallel, and the JSON lines for scripts. Arguments: the tool and the
# image maker.
set -u
tool=$1
maker=$2
. "$(dirname "$0")/../support/cli_cases.sh"

# The embedded A image as the decoder makes it, to compare the boards' memory with.
mkdir -p "$work/ref"
(cd "$work/ref" && "$maker" --id 305 -o A.hex && "$tool" decode A.hex -o A.bin >/dev/null) ||
    fail ref "can't make the reference image"

# json NAME FILE: every line of the file is one JSON object.
json() {
    python3 -c 'import json, sys
for line in open(sys.argv[1]):
    assert isinstance(json.loads(line), dict)' "$work/$1/$2" && return 0
    fail "$1" "$2 holds a line that is no JSON object"
    return 1
}

run list 0 "$tool" --sim=ldrom,app,x1 list &&
    holds list stdout "sim-1          VIDPID_LDROM     0416:a316  -" &&
    holds list stdout "sim-2          VIDPID_P3P4      045e:02d1  QPU-SIM-2" &&
    holds list stdout "sim-3          X1_UPGB_VIDPID" && pass

# A command that writes refuses to guess, names every candidate and touches none.
run refuse 2 "$tool" --sim=ldrom*2 --sim-dump d update-a &&
    holds refuse stderr "2 boards are attached; choose one with --device ID" &&
    holds refuse stderr "  sim-1          VIDPID_LDROM" &&
    holds refuse stderr "  sim-2          VIDPID_LDROM" && lacks refuse log.htm "OpenDeviceUsb" &&
    absent refuse d/sim-1/aprom.bin && absent refuse d/sim-2/aprom.bin && pass
# One that only reads takes the first, as with one board.
run read-first 0 "$tool" --sim=ldrom*2 ask-mode && pass

# --device by port or by serial number: that board alone is written, and followed by its
# port when it leaves the boot loader for the application.
run by-port 0 "$tool" --sim=ldrom*3 --sim-dump d --device sim-2 update-a &&
    same by-port by-port/d/sim-2/aprom.bin ref/A.bin &&
    absent by-port d/sim-1/aprom.bin && absent by-port d/sim-3/aprom.bin && pass
run by-serial 0 "$tool" --sim=app*2 --sim-dump d update-b --device QPU-SIM-2 &&
    present by-serial d/sim-2/bflash.bin && absent by-serial d/sim-1/bflash.bin && pass
run follow 0 "$tool" --sim=x1-ldrom*2 --device sim-2 run-aprom &&
    holds follow log.htm " RunApRom() Success, found X1_UPGB_VIDPID" && pass
run absent 1 "$tool" --sim=ldrom*2 --device sim-9 update-a && lacks absent log.htm "Success" && pass

# Every board at once: a faulty one fails alone, in the summary, its log and the exit.
run all 1 "$tool" --sim=ldrom*3 --sim-fault=2:no-reply@100 --sim-dump d update-a --all &&
    same all all/d/sim-1/aprom.bin ref/A.bin && same all all/d/sim-3/aprom.bin ref/A.bin &&
    holds all stdout "sim-1          ok" && holds all stdout "sim-3          ok" &&
    holds all stdout "sim-2          FAILED" && holds all stdout "ERROR (READ_PKNO)" &&
    holds all stdout "0xaf25" && holds all log-sim-2.htm "READ_PKNO_FROM_FW(00c8) Fail" &&
    holds all log-sim-1.htm "Final-ckSum" && pass
run all-unplug 1 "$tool" --sim=ldrom*2 --sim-fault=1:unplug@100 --sim-dump d update-a --all &&
    holds all-unplug stdout "sim-1          FAILED" && holds all-unplug stdout "sim-2          ok" &&
    same all-unplug all-unplug/d/sim-2/aprom.bin ref/A.bin && pass
run all-ok 0 "$tool" --sim=ldrom*2 --log-dir logs update-a --all &&
    present all-ok logs/log-sim-1.htm && present all-ok logs/log-sim-2.htm && pass
# Only the boards that can take the update are chosen.
run all-b 0 "$tool" --sim=app,ldrom,app --sim-dump d update-b --all &&
    present all-b d/sim-1/bflash.bin && present all-b d/sim-3/bflash.bin &&
    lacks all-b stdout "sim-2" && pass
run all-none 1 "$tool" --sim=app update-a --all && holds all-none stderr "no board to update" &&
    pass

for usage in "list --all" "update-a --all --device sim-1" "update-a --log-dir x"; do
    name="usage-${usage// /_}"
    # shellcheck disable=SC2086 # the words are the arguments
    run "$name" 2 "$tool" --sim=ldrom $usage && pass
done
run bad-fault 2 "$tool" --sim=ldrom*2 --sim-fault=3:no-reply@1 list &&
    holds bad-fault stderr "no simulated board 3" && pass

# Output for scripts: JSON lines, parsed; the same exit status.
run json-all 1 "$tool" --sim=ldrom*3 --sim-fault=2:no-reply@100 --json update-a --all &&
    json json-all stdout &&
    holds json-all stdout '{"event":"board","board":"sim-2"' &&
    holds json-all stdout '{"event":"progress","board":"sim-1","what":"A code"' &&
    holds json-all stdout '{"event":"alert","board":"sim-2","title":"ERROR (READ_PKNO)"' &&
    holds json-all stdout '{"event":"result","board":"sim-1","ok":true' &&
    holds json-all stdout '"final_checksum":44837' &&
    holds json-all stdout '{"event":"summary","boards":3,"failed":1,"ok":false}' && pass
run json-one 0 "$tool" --sim=app --json update-b && json json-one stdout &&
    holds json-one stdout '{"event":"result","board":"sim-1","ok":true' && pass
run json-list 0 "$tool" --sim=ldrom,app --json list && json json-list stdout &&
    holds json-list stdout '"board":"sim-2"' && holds json-list stdout '"serial":"QPU-SIM-2"' && pass
run json-images 0 "$tool" --json images && json json-images stdout &&
    holds json-images stdout '"id":305' && pass
run json-info 0 "$tool" --sim=app --json device-info && json json-info stdout && pass

finish

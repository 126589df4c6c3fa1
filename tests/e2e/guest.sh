#!/bin/sh
# The end-to-end cases, run inside the virtual machine (busybox sh) as /e2e/run.sh.
# Each case puts its own board on the kernel's HID bus with quorvix-board-sim, runs
# quorvix-update against it through hidapi in a fresh folder, and checks the exit status,
# the alerts and the log. Lines for the host:
#   E2E PASS NAME SECONDS | E2E FAIL NAME REASON
#   E2E-DUMP NAME/FILE, then E2E-B64 lines (base64), then E2E-END
# Exit status: 0 when every case passed.
sim=/bin/quorvix-board-sim
tool=/bin/quorvix-update
failed=0
name=""

# Hundredths of a second since boot.
now_cs() {
    read -r up _ </proc/uptime
    echo "${up%.*}${up#*.}"
}

# present VID PID: a hidraw node with these ids (upper-case hexadecimal) is on the bus.
present() {
    grep -qs "HID_ID=0003:0000$1:0000$2" /sys/class/hidraw/*/device/uevent
}

# wait_present VID PID SECONDS
wait_present() {
    tries=$(($3 * 20))
    while ! present "$1" "$2"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.05
    done
}

# wait_count VID PID N: N hidraw nodes with these ids are on the bus, within 10 s.
wait_count() {
    tries=200
    while [ "$(grep -ls "HID_ID=0003:0000$1:0000$2" /sys/class/hidraw/*/device/uevent |
        wc -l)" -lt "$3" ]; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || { fail "fewer than $3 of $1:$2 came up"; return 1; }
        sleep 0.05
    done
}

fail() {
    echo "E2E FAIL $name $1"
    for f in stderr board.out; do
        [ -s "$f" ] && sed "s/^/    $f: /" "$f" | tail -15
    done
    failed=$((failed + 1))
    return 1
}

# begin NAME BOARD VID PID [SIM OPTIONS...]: a fresh folder and a board on the bus whose
# first identity is VID:PID.
begin() {
    name=$1
    board=$2
    vid=$3
    pid=$4
    shift 4
    mkdir -p "/tmp/$name"
    cd "/tmp/$name" || return 1
    "$sim" --board="$board" --sim-dump dump --exit-when-idle 120 "$@" >board.out 2>&1 &
    sim_pid=$!
    wait_present "$vid" "$pid" 10 || fail "the board never came up as $vid:$pid"
}

# running PID: the process has not ended (a zombie has).
running() {
    state=$(sed 's/.*) \(.\).*/\1/' "/proc/$1/stat" 2>/dev/null)
    [ -n "$state" ] && [ "$state" != Z ]
}

# end [violation]: the board leaves the bus and writes its dumps, within 5 s; a report of
# the host's that broke the board's protocol fails the case, unless one was the point.
end() {
    kill -TERM "$sim_pid" 2>/dev/null
    tries=100
    while running "$sim_pid"; do
        tries=$((tries - 1))
        if [ "$tries" -le 0 ]; then
            kill -KILL "$sim_pid"
            fail "the board did not stop within 5 s"
            break
        fi
        sleep 0.05
    done
    wait "$sim_pid"
    sim_status=$?
    if [ "${1:-}" = violation ]; then
        [ "$sim_status" -eq 1 ] || fail "the board exited with $sim_status after a violation"
    elif grep -q '^quorvix-board-sim: VIOLATION' board.out; then
        fail "the board saw the host break its protocol"
    fi
}

# hidraw VID PID: the hidraw node with these ids (upper-case hexadecimal).
hidraw() {
    uevent=$(grep -ls "HID_ID=0003:0000$1:0000$2" /sys/class/hidraw/*/device/uevent | head -1)
    node=${uevent%/device/uevent}
    echo "/dev/${node##*/}"
}

# tool STATUS LIMIT_SECONDS ARGUMENTS...: runs quorvix-update; the exit status must be
# STATUS and it must end within LIMIT_SECONDS. Sets elapsed (seconds, two decimals).
tool() {
    want=$1
    limit=$2
    shift 2
    start=$(now_cs)
    timeout "$limit" "$tool" "$@" </dev/null >stdout 2>stderr
    status=$?
    cs=$(($(now_cs) - start))
    elapsed=$((cs / 100)).$(printf %02d $((cs % 100)))
    [ "$status" -eq "$want" ] || fail "$* gave $status (wanted $want) after $elapsed s"
}

# within SECONDS: the last tool run ended within that many seconds.
within() {
    [ "$cs" -le $(($1 * 100)) ] || fail "took $elapsed s, more than $1 s"
}

# holds FILE TEXT
holds() {
    grep -qF -- "$2" "$1" || fail "$1 lacks \"$2\""
}

# occurs FILE TEXT N: TEXT is on exactly N lines of FILE.
occurs() {
    [ "$(grep -cF -- "$2" "$1")" -eq "$3" ] || fail "$1 holds \"$2\" other than $3 times"
}

pass() {
    echo "E2E PASS $name $elapsed"
}

# dump FILE: hands a file of the board's dump to the host.
dump() {
    [ -f "dump/$1" ] || { fail "the board left no $1"; return 1; }
    echo "E2E-DUMP $name/$1"
    base64 "dump/$1" | sed 's/^/E2E-B64 /'
    echo "E2E-END"
}

echo "E2E BOOTED after $(cut -d' ' -f1 /proc/uptime) s"

# Identification of each application identity and of the boot loader.
while read -r board vid pid line; do
    begin "ask-mode-$board" "$board" "$vid" "$pid" &&
        tool 0 30 ask-mode && holds log.htm "$line" && pass
    end
done <<'CASES'
ldrom 0416 A316  OpenDeviceUsb( 0416, a316) Success
app 045E 02D1  findUsbProduct(): P3P4 Family
app-028e 045E 028E <h2>WIN10? OpenDeviceUsb( 045E, 028E) Success</h2>
app-02ff 045E 02FF <h2>WIN10? OpenDeviceUsb( 045E, 02FF) Success</h2>
CASES

# The X1 family shows its command interface beside the application.
begin list-x1 x1 0C12 1CF7 && tool 0 30 list && holds stdout "0c12:1cf7" &&
    holds stdout "X1_UPGB_VIDPID" && holds stdout "045e:02d1" && pass
end

# The whole A-code update through the boot loader's unnumbered reports: the embedded
# image, then an image made for the test with its own final checksum.
. /e2e/fixtures.env
begin update-a ldrom 0416 A316 && tool 0 120 update-a &&
    holds log.htm "Final-ckSum 0xaf25 SUCCESS" && pass
end
dump aprom.bin

begin update-a-generated ldrom 0416 A316 &&
    tool 0 120 update-a --image /e2e/generated.hex --checksum "$generated_checksum" &&
    holds log.htm "Final-ckSum $generated_checksum SUCCESS" && pass
end
dump aprom.bin

# A boot loader that stops answering, and one that leaves the bus, in mid-transfer: each
# ends in its alert within the reply wait's bound (5 s), the transfer before it and slack.
begin update-a-no-reply ldrom 0416 A316 --sim-fault=no-reply@200 &&
    tool 1 60 update-a && holds stderr "ERROR (READ_PKNO)" && within 20 && pass
end

begin update-a-unplug ldrom 0416 A316 --sim-fault=unplug@200 &&
    tool 1 60 update-a && holds stderr "ERROR (READ_PKNO)" && within 20 &&
    holds board.out "ldrom 0416:a316 left the bus" && pass
end

# The boot loader starts the application (CMD_RUN_APROM): it leaves the bus, and the
# application comes back with the X1 family's command interface.
begin run-aprom x1-ldrom 0416 A316 && tool 0 60 run-aprom &&
    holds log.htm " RunApRom() Success, found X1_UPGB_VIDPID" &&
    holds board.out "ldrom 0416:a316 left the bus" && holds board.out "x1 0c12:1cf7 on the bus" &&
    pass
end

# Back from the boot loader to the application, which takes quit 0x41 and 0x20 once its
# status reports come.
begin quit-a ldrom 0416 A316 && tool 0 60 quit-a &&
    holds log.htm " RunApRom(), send CMD_GET_VERSION, packno=2" &&
    holds board.out "application 045e:02d1 on the bus" &&
    holds log.htm " OpenDeviceUsb( 045e, 02d1) Success" && pass
end

# The X1 command interface's quit 0x30: the board re-enumerates and the tool waits for its
# application to come back.
begin x1-cmd30 x1 0C12 1CF7 && tool 0 60 x1-cmd30 &&
    holds board.out "x1 0c12:1cf7 left the bus" &&
    occurs board.out "application 045e:02d1 on the bus" 2 && pass
end

# One raw report of the application interface, numbered: the id 0x01 comes first and the
# status byte is byte 4 (the alert shows zero bytes as blanks): ready, or busy with the
# product code that came just before.
begin device-info app 045E 02D1 && tool 0 60 device-info &&
    holds stderr "Device Info (no EP0): " &&
    { od -An -tx1 stderr | tr -d ' \n' | grep -Eq '3a2001202020(c0|80)' ||
        fail "the report does not read 01 00 00 00 c0 or 80"; } && pass
end

# The board's application restarts into its boot loader: the application interface
# leaves the bus and the boot loader comes.
begin start-a app 045E 02D1 && tool 0 60 start-a &&
    holds log.htm " Success startA (found LDROM)" && holds board.out "ldrom 0416:a316 on the bus" &&
    pass
end

# The B-code update through the application interface's numbered reports, from a board
# that reports every millisecond. What was queued before a command is dropped, so 0xD0
# is the first status after burn B; a status the board sent while the command was on its
# way can still come before the echo (the note counts them). Then a board that refuses
# the burn.
begin update-b app 045E 02D1 && tool 0 300 update-b &&
    echo "E2E NOTE update-b: $elapsed s, $(grep -c "but it's not status" log.htm) reports read in place of an echo," \
        "$(tr -d '\r' <log.htm | awk '/wait d0/ { after = 1; next } after && /\(Status\)/ { n++ }
            END { print n + 0 }') statuses read after burn B" &&
    { tr -d '\r' <log.htm | grep -A1 '^ P3P4 wait d0' | grep -q '11010000' ||
        fail "the first status after burn B is not 0xd0"; } && pass
end
dump bflash.bin

begin update-b-refuse app 045E 02D1 --sim-fault=refuse && tool 1 300 update-b &&
    holds stderr "ERROR (UpdateB): STATUS = NOT READY" && pass
end

# A host that breaks the protocol: quit 0x42 with a wrong sum, written straight to the
# hidraw node. The board names the frame and the rule and exits 1.
begin violation app 045E 02D1 && elapsed=0 &&
    printf '\005\004\001\102\115\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000' \
        >"$(hidraw 045E 02D1)" && sleep 0.5 &&
    holds board.out "VIOLATION application: sum 004d in bytes 4-5, not 004c" && pass
end violation

# A boot loader that stays on the bus after CMD_RUN_APROM: no success without its leaving.
begin quit-a-stuck ldrom 0416 A316 --sim-fault=stuck-ldrom && tool 1 60 quit-a &&
    holds stderr "ERROR (RunApRom)" && within 20 && pass
end
# Three boards at once through the kernel's HID stack, each on a port of its own, one of
# them faulty: a command that writes refuses to guess among them, and --all updates the
# other two whole while the faulty one fails alone, in the summary and in its own log.
begin update-a-all "ldrom*3" 0416 A316 --sim-fault=2:no-reply@200 &&
    wait_count 0416 A316 3 &&
    tool 0 30 list && holds stdout "sim-1" && holds stdout "sim-3" &&
    tool 2 30 update-a && holds stderr "3 boards are attached; choose one with --device ID" &&
    tool 1 120 update-a --all && holds stdout "sim-1          ok" &&
    holds stdout "sim-3          ok" && holds stdout "sim-2          FAILED" &&
    holds stdout "ERROR (READ_PKNO)" && holds log-sim-2.htm "Fail, no reply within 5000 ms" &&
    holds log-sim-1.htm "Final-ckSum 0xaf25 SUCCESS" && pass
end
dump sim-1/aprom.bin
dump sim-3/aprom.bin

echo "E2E FINISHED after $(cut -d' ' -f1 /proc/uptime) s"
[ "$failed" -eq 0 ] && echo "E2E DONE all passed" || echo "E2E DONE $failed failed"
[ "$failed" -eq 0 ]

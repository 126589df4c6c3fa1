#!/usr/bin/env bash
# Recording, replaying and capturing the HID traffic with quorvix-update as a user does:
# every golden recording replays against the current code to its exit status and log, a
# changed byte or a cut recording fails with the record's line, and tshark reads the
# capture of an update as the HID reports it sent and received.
set -u
tool=$1
golden=$2
source "$(dirname "$0")/../support/cli_cases.sh"

# The golden recordings: the same exit status and the same log.htm, and no difference.
while read -r name expected command _board; do
    case "$name" in '' | '#'*) continue ;; esac
    run "golden-$name" "$expected" "$tool" --sim=replay:"$golden/$name.jsonl" "$command" || continue
    if text_of "golden-$name" stderr | grep -q '^replay:'; then
        fail "golden-$name" "the replay found a difference"
    elif ! diff -q <(tr -d '\r' <"$golden/$name.log.htm") <(text_of "golden-$name" log.htm) >/dev/null; then
        fail "golden-$name" "log.htm differs from $name.log.htm (re-record with tools/record-golden.sh if intended)"
    else
        pass
    fi
done <"$golden/cases.txt"

# One byte of one host write changed: the run fails at that record, with both reports.
# The write is the first at or after line 100; its packet number is its sixth byte.
mkdir -p "$work/changed"
line=$(awk 'NR >= 100 && /"call":"write"/ { print NR; exit }' "$golden/update-a.jsonl")
packet=$(sed -n "${line}p" "$golden/update-a.jsonl" | sed 's/.*"data":"0000000000\(..\).*/\1/')
awk -v line="$line" 'NR == line { sub(/"data":"00000000/, "\"data\":\"00000001") } { print }' \
    "$golden/update-a.jsonl" >"$work/changed/update-a.jsonl"
run changed 1 "$tool" --sim=replay:update-a.jsonl update-a &&
    holds changed stderr "replay: update-a.jsonl: line $line: the host's write on handle 1" &&
    holds changed stderr "  recorded: 00 00 00 01 00 $packet" &&
    holds changed stderr "  host:     00 00 00 00 00 $packet" &&
    holds changed stderr 'first difference at byte 3' && pass

# A recording that ends early, and one the host stops short of.
mkdir -p "$work/cut" "$work/longer"
head -n 500 "$golden/update-a.jsonl" >"$work/cut/update-a.jsonl"
run cut 1 "$tool" --sim=replay:update-a.jsonl update-a &&
    holds cut stderr 'the recording ends at line 500, and the host calls' && pass
cat "$golden/device-info.jsonl" <(tail -n +2 "$golden/device-info.jsonl") >"$work/longer/twice.jsonl"
run longer 1 "$tool" --sim=replay:twice.jsonl device-info &&
    holds longer stderr 'replay: twice.jsonl: line 9: the host stopped where the recording has open' &&
    pass

# The recorded timing kept: the same result.
run timing 0 "$tool" --sim=replay:"$golden/quit-a.jsonl" --replay-timing quit-a && pass

# Recording while replaying gives the same calls again.
run re-record 0 "$tool" --sim=replay:"$golden/start-a.jsonl" --record again.jsonl start-a &&
    if diff <(cut -d, -f3- "$golden/start-a.jsonl" | tail -n +2) \
        <(text_of re-record again.jsonl | cut -d, -f3- | tail -n +2) >/dev/null; then
        pass
    else
        fail re-record "the recording of a replay holds other calls than the original"
    fi

# The capture of an update: the made-up descriptors that let Wireshark take the board for
# a HID device, then one interrupt transfer per report each way, each a submit and a
# completion, shown as HID data; the first holds the first report written (its id 0 is not
# on the wire).
shark() { tshark -r "$work/pcap/update-a.pcap" "$@" 2>/dev/null; }
if ! command -v tshark >/dev/null; then
    fail pcap "tshark is not installed (tools/setup-debian.sh installs it)"
elif run pcap 0 "$tool" --sim=ldrom --record update-a.jsonl --pcap update-a.pcap update-a; then
    writes=$(grep -c '"call":"write"' "$work/pcap/update-a.jsonl")
    reads=$(grep -c '"call":"read".*"result":"ok"' "$work/pcap/update-a.jsonl")
    first=$(grep -m1 '"call":"write"' "$work/pcap/update-a.jsonl" | sed 's/.*"data":"00\([0-9a-f]*\)".*/\1/')
    frames=$(shark | wc -l)
    descriptors=$(shark -Y 'usb.bDescriptorType == 0x02 && usb.bInterfaceClass == 0x03' | wc -l)
    interrupt=$(shark -Y 'usb.transfer_type == 0x01' | wc -l)
    out=$(shark -Y 'usb.endpoint_address == 0x01 && usbhid.data' | wc -l)
    in=$(shark -Y 'usb.endpoint_address == 0x81 && usbhid.data' | wc -l)
    captured=$(shark -Y usbhid.data -T fields -e usbhid.data | head -n 1 | tr -d ':')
    if [ "$writes" -ne 737 ] || [ "$reads" -ne 737 ]; then
        fail pcap "$writes writes and $reads reads recorded, expected 737 each"
    elif [ "$descriptors" -ne 1 ] || [ "$frames" -ne $((4 + 4 * 737)) ]; then
        fail pcap "$frames frames, $descriptors HID configuration descriptors; expected $((4 + 4 * 737)) and 1"
    elif [ "$interrupt" -ne $((4 * 737)) ]; then
        fail pcap "$interrupt interrupt transfer events, expected $((4 * 737))"
    elif [ "$out" -ne "$writes" ] || [ "$in" -ne "$reads" ]; then
        fail pcap "$out OUT and $in IN reports captured as HID data; expected $writes and $reads"
    elif [ "$captured" != "$first" ] || [ ${#first} -ne 128 ]; then
        fail pcap "the first report holds $captured, not the first report written $first"
    else
        pass
    fi
fi

# Usage: what the options need.
run timing-alone 2 "$tool" --sim=ldrom --replay-timing update-a && pass
run replay-fault 2 "$tool" --sim=replay:x.jsonl --sim-fault=no-d0 update-a && pass
run replay-missing 2 "$tool" --sim=replay:missing.jsonl update-a &&
    holds replay-missing stderr 'missing.jsonl: can'"'"'t be read' && pass
run record-nowhere 2 "$tool" --sim=ldrom --record no/such/folder.jsonl update-a &&
    holds record-nowhere stderr '--record no/such/folder.jsonl: ' && pass

finish

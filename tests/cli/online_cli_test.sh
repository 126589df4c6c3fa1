#!/usr/bin/env bash
# Runs quorvix-update's fetch and update against a generated update on a loopback FTP
# server, as a user would. Each case runs in a folder of its own.
# usage: online_cli_test.sh QUORVIX_UPDATE SERVE_UPDATES_SCRIPT
set -u
tool=$1
serve=$2
source "$(dirname "$0")/../support/cli_cases.sh"
server=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

"$serve" --checksum 0x3C5A --version V2.10 >"$work/port" 2>"$work/serve-stderr" &
server=$!
for _ in $(seq 150); do
    [ -s "$work/port" ] && break
    sleep 0.1
done
read -r _ port <"$work/port" || { echo "FAIL the update server did not start"; cat "$work/serve-stderr"; exit 1; }
export QUORVIX_UPDATE_SERVER=127.0.0.1:$port
export XDG_CONFIG_HOME=$work/no-config

run fetch 0 "$tool" fetch &&
    holds fetch stdout 'Latest version:          V2.10' &&
    holds fetch stdout 'Expected final checksum: 0x3c5a' &&
    holds fetch stdout 'Image on the server:     A210.hex' &&
    [ -s "$work/fetch/tmp.hex" ] && pass

run fetch-beta 0 "$tool" --beta fetch &&
    holds fetch-beta stdout 'V2.10b' && holds fetch-beta stdout 'beta-A210.hex' &&
    absent fetch-beta upg.txt && pass

run update 0 "$tool" --sim=ldrom update &&
    holds update log.htm '<h1>Final-ckSum 0x3c5a SUCCESS</h1>' &&
    absent update tmp.hex && absent update upg.txt && pass

# A tmp.hex of an earlier run is deleted first, not written instead of the download.
mkdir -p "$work/stale" && printf 'stale\n' >"$work/stale/tmp.hex"
run stale 0 "$tool" --sim=ldrom update && absent stale tmp.hex && pass

# Several boards at once: the image is downloaded once and written to each.
downloads() { grep -c 'RETR .*A210.hex' "$work/serve-stderr"; }
before=$(downloads)
run update-all 0 "$tool" --sim=ldrom*2 update --all &&
    holds update-all stdout 'sim-1          ok' && holds update-all stdout 'sim-2          ok' &&
    holds update-all log-sim-1.htm '<h1>Final-ckSum 0x3c5a SUCCESS</h1>' &&
    holds update-all log-sim-2.htm '<h1>Final-ckSum 0x3c5a SUCCESS</h1>' &&
    absent update-all tmp.hex && [ $(($(downloads) - before)) -eq 1 ] && pass
run update-all-unreachable 1 env QUORVIX_UPDATE_SERVER=127.0.0.1:1 "$tool" --sim=ldrom*2 update \
    --all && holds update-all-unreachable stderr 'no board was touched' &&
    absent update-all-unreachable log-sim-1.htm && pass

run unreachable 1 env QUORVIX_UPDATE_SERVER=127.0.0.1:1 "$tool" fetch &&
    holds unreachable stderr 'Error: ' &&
    holds unreachable stderr 'hint: the update server "127.0.0.1:1" (from QUORVIX_UPDATE_SERVER)' &&
    pass

# A setting from the settings file is named with the file.
mkdir -p "$work/unreachable-ini"
printf 'server = 127.0.0.1:1\n' >"$work/unreachable-ini/quorvix-update.ini"
run unreachable-ini 1 env -u QUORVIX_UPDATE_SERVER "$tool" fetch &&
    holds unreachable-ini stderr 'hint: the update server "127.0.0.1:1" (from quorvix-update.ini)' &&
    pass

run update-unreachable 1 env QUORVIX_UPDATE_SERVER=127.0.0.1:1 "$tool" --sim=ldrom update &&
    holds update-unreachable stderr 'Fail to load' && pass

run bad-setting 1 env 'QUORVIX_UPDATE_SERVER=update server' "$tool" fetch &&
    holds bad-setting stderr 'QUORVIX_UPDATE_SERVER' && pass

run bad-folder 1 env QUORVIX_UPDATE_FOLDER=/nowhere/ "$tool" fetch &&
    holds bad-folder stderr 'Error: fail to open index file' &&
    holds bad-folder stderr 'hint: the update server has no index in the folder "/nowhere/"' &&
    pass

run fetch-args 2 "$tool" fetch extra && pass

# A download that stalls is given up after 15 s, and the hint says so (the stalling server
# holds back the end of every download, the index's too). QUORVIX_TEST_STALL asks for it.
stall_case() {
    local python stalling stalling_port
    "$serve" --write "$work/stalling-root" >/dev/null
    python=python3
    [ -x /usr/bin/python3 ] && python=/usr/bin/python3
    "$python" "$(dirname "$serve")/ftp-test-server.py" --stall-data "$work/stalling-root" \
        >"$work/stalling-port" 2>/dev/null &
    stalling=$!
    for _ in $(seq 150); do
        [ -s "$work/stalling-port" ] && break
        sleep 0.1
    done
    read -r _ stalling_port <"$work/stalling-port"
    run stall 1 env QUORVIX_UPDATE_SERVER=127.0.0.1:$stalling_port "$tool" fetch &&
        holds stall stderr 'hint: the download of upg.txt stalled' && absent stall upg.txt && pass
    kill "$stalling" 2>/dev/null
    wait "$stalling" 2>/dev/null
}
[ -n "${QUORVIX_TEST_STALL:-}" ] && stall_case

finish

#!/usr/bin/env bash
# start STATE_DIR: starts the loopback FTP servers of ftp_server.py in the background and
# waits until they listen. stop STATE_DIR: stops them.
set -euo pipefail
action=$1
state=$2
# Debian's interpreter: pyftpdlib is installed for it (python3-pyftpdlib).
python=/usr/bin/python3
wait_limit_s=20

case "$action" in
start)
    rm -rf "$state"
    mkdir -p "$state/root"
    # Every descriptor is redirected: ctest waits for a test's output pipes to close.
    setsid "$python" "$(dirname "$0")/ftp_server.py" "$state" \
        </dev/null >"$state/stdout" 2>&1 &
    echo $! >"$state/pid"
    for _ in $(seq $((wait_limit_s * 10))); do
        [ -f "$state/ports" ] && exit 0
        kill -0 "$(cat "$state/pid")" 2>/dev/null || break
        sleep 0.1
    done
    echo "The FTP servers did not start within ${wait_limit_s} s:" >&2
    cat "$state/stdout" >&2
    exit 1
    ;;
stop)
    [ -f "$state/pid" ] && kill "$(cat "$state/pid")" 2>/dev/null
    rm -f "$state/pid"
    ;;
*)
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
    ;;
esac

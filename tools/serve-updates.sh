#!/usr/bin/env bash
# Serves a generated update on a loopback FTP server, for demos and tests: the index
# "/orvelhex/upg.txt" naming a release image and "/orvelhex/bad.txt" naming a beta image,
# each with the final checksum that the boot loader reports for it.
#
# usage: tools/serve-updates.sh [--port N] [--bytes N] [--checksum SUM] [--version TEXT]
#                               [--write DIR]
#
# The first line on standard output is "PORT <number>"; how to point the tool at the
# server goes to standard error. Runs until interrupted. --write DIR writes the files into
# DIR for another FTP server (vsftpd, see README) and serves nothing. Set QUORVIX_MAKE_IMAGE
# to the image generator if it is not in build/default or build/ci (or installed).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

port=0
bytes=30000
checksum=0xAF25
version=V1.07
write_dir=""
while [ $# -gt 0 ]; do
    case "$1" in
        --port) port=$2; shift 2 ;;
        --bytes) bytes=$2; shift 2 ;;
        --checksum) checksum=$2; shift 2 ;;
        --version) version=$2; shift 2 ;;
        --write) write_dir=$2; shift 2 ;;
        -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "serve-updates: unknown option $1" >&2; exit 2 ;;
    esac
done

make_image=${QUORVIX_MAKE_IMAGE:-}
for candidate in "$here/../build/default/tools/quorvix-make-image" \
                 "$here/../build/ci/tools/quorvix-make-image"; do
    [ -n "$make_image" ] && break
    [ -x "$candidate" ] && make_image=$candidate
done
[ -z "$make_image" ] && make_image=$(command -v quorvix-make-image || true)
if [ -z "$make_image" ] || [ ! -x "$make_image" ]; then
    echo "serve-updates: build the project first (quorvix-make-image not found)" >&2
    exit 1
fi
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3

if [ -n "$write_dir" ]; then
    root=$write_dir
    mkdir -p "$root"
else
    root=$(mktemp -d)
    server=""
    cleanup() {
        [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
        rm -rf "$root"
    }
    trap cleanup EXIT
    trap 'exit 0' INT TERM
fi

mkdir -p "$root/orvelhex"
beta_checksum=$(printf '0x%04X' $(( (checksum + 0x0101) & 0xFFFF )))
image="A${version//[^0-9]/}.hex"
"$make_image" --bytes "$bytes" --checksum "$checksum" -o "$root/$image"
"$make_image" --bytes "$bytes" --checksum "$beta_checksum" --seed 2 -o "$root/beta-$image"
printf 'OtherPad,V9.99,0x0000,other.hex,\r\nQuorvixPad,%s,%s,%s,\r\n' \
    "$version" "$checksum" "$image" >"$root/orvelhex/upg.txt"
printf 'QuorvixPad,%sb,%s,beta-%s,\r\n' \
    "$version" "$beta_checksum" "$image" >"$root/orvelhex/bad.txt"
if [ -n "$write_dir" ]; then exit 0; fi

"$python" "$here/ftp-test-server.py" --port "$port" "$root" >"$root/port" &
server=$!
for _ in $(seq 150); do
    [ -s "$root/port" ] && break
    kill -0 "$server" 2>/dev/null || { echo "serve-updates: the server did not start" >&2; exit 1; }
    sleep 0.1
done
read -r _ port <"$root/port" || { echo "serve-updates: the server did not start in time" >&2; exit 1; }
echo "PORT $port"
cat >&2 <<HINT
Update server on 127.0.0.1:$port (index: $version, final checksum $checksum; beta: ${version}b).
Run, for example:
    QUORVIX_UPDATE_SERVER=127.0.0.1:$port quorvix-update --sim=ldrom update
Press Ctrl-C to stop the server.
HINT
wait "$server"

#!/usr/bin/env bash
# Serves the generated update folder with vsftpd (anonymous, read-only, passive) on the
# loopback interface, as the README sets it up, and runs quorvix-update fetch against it.
# usage: vsftpd_fetch_test.sh QUORVIX_UPDATE SERVE_UPDATES_SCRIPT
# Exits 77 (skipped) without vsftpd or root: vsftpd switches to its "ftp" user itself.
set -u
tool=$1
serve=$2
vsftpd=$(command -v vsftpd || echo /usr/sbin/vsftpd)
if [ ! -x "$vsftpd" ] || [ "$(id -u)" -ne 0 ] || ! id ftp >/dev/null 2>&1; then
    echo "SKIP vsftpd, root and its ftp user are needed"
    exit 77
fi
work=$(mktemp -d)
server=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL $1"
    sed 's/^/    /' "$work"/client/stderr "$work"/vsftpd.log 2>/dev/null | head -30
    exit 1
}

# The served folder: readable by vsftpd's ftp user, writable by no one else.
root=$work/srv
"$serve" --write "$root" --checksum 0x3C5A --version V2.10 || fail "the update folder"
chmod 755 "$work"
chmod -R a+rX,go-w "$root"
mkdir -m 755 "$work/empty"

# A free port: vsftpd takes the port it is given, so try a few.
for _ in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 20000))
    cat >"$work/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=YES
no_anon_password=YES
anon_root=$root
local_enable=NO
write_enable=NO
pasv_enable=YES
pasv_address=127.0.0.1
pasv_min_port=$((port + 1))
pasv_max_port=$((port + 20))
secure_chroot_dir=$work/empty
xferlog_enable=NO
vsftpd_log_file=$work/vsftpd.log
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
CONF
    "$vsftpd" "$work/vsftpd.conf" >"$work/vsftpd.out" 2>&1 &
    server=$!
    for _ in $(seq 50); do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break 2
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=""
done
[ -n "$server" ] || { cat "$work/vsftpd.out"; fail "vsftpd did not start"; }

mkdir "$work/client"
cd "$work/client" || exit 1
QUORVIX_UPDATE_SERVER=127.0.0.1:$port XDG_CONFIG_HOME=$work/no-config \
    timeout 60 "$tool" fetch >stdout 2>stderr || fail "fetch exited $?"
grep -qF 'Latest version:          V2.10' stdout || fail "no version in: $(cat stdout)"
grep -qF 'Expected final checksum: 0x3c5a' stdout || fail "no checksum in: $(cat stdout)"
cmp -s tmp.hex "$root/A210.hex" || fail "tmp.hex is not the served image"
echo "PASS fetch from vsftpd on 127.0.0.1:$port"

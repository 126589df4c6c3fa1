#!/usr/bin/env bash
# Builds the end-to-end virtual machine's initramfs: static busybox, the kernel's HID
# modules, the given programs (stripped) with the shared libraries that ldd lists, and a
# payload folder that becomes /e2e, whose run.sh the guest runs as its test.
#
# usage: build-initramfs.sh OUT.cpio KERNEL_DIR PAYLOAD_DIR PROGRAM...
#   KERNEL_DIR as fetch-kernel.sh leaves it (modules/*.ko).
set -euo pipefail
out=$1
kernel=$2
payload=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/{bin,dev,proc,sys,tmp,lib/modules,e2e}
cp /bin/busybox "$root/bin/busybox"
case $(ldd /bin/busybox 2>&1 || true) in
*"not a dynamic"*) ;;
*)
    echo "build-initramfs: /bin/busybox is not static (install busybox-static)" >&2
    exit 1
    ;;
esac
cp "$kernel"/modules/*.ko "$root/lib/modules/"

for program in "$@"; do
    strip -o "$root/bin/$(basename "$program")" "$program"
    # Each library where the dynamic loader looks for it, the loader itself included.
    ldd "$program" | grep -o '/[^ ]*' | while read -r lib; do
        mkdir -p "$root$(dirname "$lib")"
        [ -e "$root$lib" ] || cp -L "$lib" "$root$lib"
    done
done

cp -r "$payload"/. "$root/e2e/"
cp "$here/guest-init.sh" "$root/init"
chmod +x "$root/init"
(cd "$root" && find . -print0 | cpio --null -o -H newc --quiet) >"$out"

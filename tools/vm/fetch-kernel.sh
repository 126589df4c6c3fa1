#!/usr/bin/env bash
# Puts Debian's kernel (the package that linux-image-amd64 names) and the HID modules that
# the end-to-end virtual machine loads into a cache folder. The package is downloaded and
# unpacked, not installed: installing a kernel runs boot-loader and initramfs hooks that
# fail in a container, and this machine never boots it.
#
# usage: fetch-kernel.sh [CACHE_DIR]
#   CACHE_DIR defaults to $QUORVIX_VM_CACHE, else /var/cache/quorvix-vm. Afterwards
#   CACHE_DIR/kernel/ holds vmlinuz, version and modules/*.ko.
set -euo pipefail
cache=${1:-${QUORVIX_VM_CACHE:-/var/cache/quorvix-vm}}
modules=(hid hid-generic uhid)

package=$(apt-cache depends linux-image-amd64 2>/dev/null |
    sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*\)$/\1/p' | head -1)
if [ -z "$package" ]; then
    echo "fetch-kernel: the package lists name no linux-image-amd64 (run apt-get update)" >&2
    exit 1
fi
target="$cache/$package"
if [ ! -f "$target/version" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    (cd "$work" && apt-get download -q "$package" >/dev/null 2>&1) || {
        echo "fetch-kernel: apt-get download $package failed" >&2
        exit 1
    }
    dpkg-deb -x "$work"/*.deb "$work/root"
    version=$(ls "$work/root/lib/modules")
    mkdir -p "$target.new/modules"
    cp "$work/root/boot/vmlinuz-$version" "$target.new/vmlinuz"
    for module in "${modules[@]}"; do
        cp "$work/root/lib/modules/$version/kernel/drivers/hid/$module.ko" "$target.new/modules/"
    done
    echo "$version" >"$target.new/version"
    rm -rf "$target"
    mv "$target.new" "$target"
fi
ln -sfn "$package" "$cache/kernel"
echo "$cache/kernel: $(cat "$target/version")"

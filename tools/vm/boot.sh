#!/usr/bin/env bash
# Boots the kernel with an initramfs under qemu (software emulation: no KVM needed),
# with the serial console written to a file, and ends it after a hard time limit.
# Exit status: 0 when the guest reported success through the debug-exit port, 1 when it
# reported failure, 2 when it never reported (crash, panic, time limit).
#
# usage: boot.sh KERNEL_DIR INITRD CONSOLE_LOG [LIMIT_SECONDS]
set -uo pipefail
kernel=$1
initrd=$2
console=$3
limit=${4:-600}

timeout --kill-after=10 "$limit" qemu-system-x86_64 \
    -nodefaults -display none -no-reboot \
    -m 512 -smp 1 \
    -kernel "$kernel/vmlinuz" -initrd "$initrd" \
    -append "console=ttyS0 quiet loglevel=3 panic=-1 rdinit=/init" \
    -serial "file:$console" \
    -device isa-debug-exit,iobase=0xf4,iosize=0x04
status=$?
case $status in
    1) exit 0 ;;
    3) exit 1 ;;
    124 | 137) echo "boot: the guest did not finish within $limit s" >&2 ;;
    *) echo "boot: qemu ended with status $status without the guest's result" >&2 ;;
esac
exit 2

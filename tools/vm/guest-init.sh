#!/bin/busybox sh
# The end-to-end guest: mounts what the HID stack and libudev need, loads the HID
# modules (nothing else would: there is no udev), runs /e2e/run.sh and hands its result
# to the host through the debug-exit port (qemu then exits with 1 for 0, 3 for 1).
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp

status=1
if insmod /lib/modules/hid.ko && insmod /lib/modules/hid-generic.ko &&
    insmod /lib/modules/uhid.ko; then
    (cd /tmp && sh /e2e/run.sh)
    status=$?
else
    echo "guest: cannot load the HID modules"
fi
[ "$status" -eq 0 ] && code='\000' || code='\001'
printf "$code" | dd of=/dev/port bs=1 seek=244 count=1 2>/dev/null
poweroff -f

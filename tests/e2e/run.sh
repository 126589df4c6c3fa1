#!/usr/bin/env bash
# End-to-end tests through a real kernel HID stack: boots Debian's kernel under qemu with
# quorvix-board-sim and quorvix-update inside (tests/e2e/guest.sh runs the cases), then
# checks that every case passed and that the board's dumps equal the images written.
# The console log and the dumps stay in BUILD_DIR/e2e for a look afterwards.
#
# usage: tests/e2e/run.sh BUILD_DIR
#   QUORVIX_VM_CACHE: where tools/vm/fetch-kernel.sh keeps the kernel
#   QUORVIX_E2E_LIMIT: the hard limit on the whole boot, in seconds (default 900)
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cache=${QUORVIX_VM_CACHE:-/var/cache/quorvix-vm}
limit=${QUORVIX_E2E_LIMIT:-900}
tool=$build/cli/quorvix-update
sim=$build/sim/quorvix-board-sim
make_image=$build/tools/quorvix-make-image

for need in qemu-system-x86_64 cpio objcopy /bin/busybox "$tool" "$sim" "$make_image"; do
    command -v "$need" >/dev/null || {
        echo "e2e: $need is missing (run tools/setup-debian.sh and build first)" >&2
        exit 1
    }
done
[ -f "$cache/kernel/version" ] || "$root/tools/vm/fetch-kernel.sh" "$cache"

work=$build/e2e
rm -rf "$work"
mkdir -p "$work/payload" "$work/expected" "$work/dumps"
cp "$here/guest.sh" "$work/payload/run.sh"

# The images that the guest writes, and the bytes that the board must hold afterwards.
generated_checksum=0x5a5a
"$make_image" --id 305 -o "$work/expected/image305.hex"
"$make_image" --id 234 -o "$work/expected/image234.hex"
"$make_image" --bytes 30011 --seed 7 --checksum "$generated_checksum" \
    -o "$work/payload/generated.hex"
cp "$work/payload/generated.hex" "$work/expected/generated.hex"
# The A images as UPDATE A decodes them; the B image by address.
for image in image305 generated; do
    (cd "$work" && "$tool" decode "expected/$image.hex" -o "expected/$image.bin" >/dev/null)
done
objcopy -I ihex -O binary "$work/expected/image234.hex" "$work/expected/image234.bin"
echo "generated_checksum=$generated_checksum" >"$work/payload/fixtures.env"

"$root/tools/vm/build-initramfs.sh" "$work/initrd.cpio" "$cache/kernel" "$work/payload" \
    "$sim" "$tool"
echo "e2e: booting $(cat "$cache/kernel/version") under qemu (limit $limit s)"
boot_status=0
"$root/tools/vm/boot.sh" "$cache/kernel" "$work/initrd.cpio" "$work/console.log" "$limit" ||
    boot_status=$?

# The cases' verdicts, and each dump decoded into dumps/CASE/FILE.
grep -a '^E2E \|^    ' "$work/console.log" || true
awk -v dir="$work/dumps" '
    { sub(/\r$/, "") }  # the serial console ends its lines with CR LF
    /^E2E-DUMP / { file = dir "/" $2; sub(/\/[^\/]*$/, "", $2); system("mkdir -p " dir "/" $2);
                   text = ""; next }
    /^E2E-B64 / && file != "" { text = text $2 "\n"; next }
    /^E2E-END/ && file != "" { printf "%s", text | ("base64 -d > " file); close("base64 -d > " file);
                               file = ""; next }
' "$work/console.log"

failed=0
# expect_dump CASE/FILE EXPECTED_FILE
expect_dump() {
    if [ ! -f "$work/dumps/$1" ]; then
        echo "e2e: FAIL no dump $1 came out of the guest"
        failed=$((failed + 1))
    elif ! cmp -s "$work/dumps/$1" "$2"; then
        echo "e2e: FAIL dump $1 differs from $(basename "$2"): $(cmp "$work/dumps/$1" "$2" 2>&1 | head -1)"
        failed=$((failed + 1))
    else
        echo "e2e: dump $1 equals $(basename "$2") ($(stat -c %s "$2") bytes)"
    fi
}

# A dump is checked where its case ran.
dumped() { grep -q "^E2E PASS $1 " "$work/console.log"; }
dumped update-a && expect_dump update-a/aprom.bin "$work/expected/image305.bin"
dumped update-a-generated &&
    expect_dump update-a-generated/aprom.bin "$work/expected/generated.bin"
dumped update-b && expect_dump update-b/bflash.bin "$work/expected/image234.bin"
for board in sim-1 sim-3; do
    dumped update-a-all &&
        expect_dump "update-a-all/$board/aprom.bin" "$work/expected/image305.bin"
done

case $boot_status in
    0) ;;
    1) failed=$((failed + 1)) ;;
    *) echo "e2e: FAIL the guest gave no result; the console is $work/console.log"
       tail -20 "$work/console.log"
       failed=$((failed + 1)) ;;
esac
[ "$failed" -eq 0 ] && echo "e2e: all passed" || echo "e2e: $failed failed; see $work/console.log"
[ "$failed" -eq 0 ]

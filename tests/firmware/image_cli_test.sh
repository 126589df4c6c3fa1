#!/usr/bin/env bash
# The image commands of quorvix-update and the image generator, run as a user runs them.
set -u
tool=$1
maker=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0
failed=0

check() {  # check NAME CONDITION...
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        echo "FAIL $name"
        sed 's/^/    out: /' out 2>/dev/null | head -5
        sed 's/^/    err: /' err 2>/dev/null | head -5
        failed=$((failed + 1))
    fi
}
holds() { grep -qF -- "$2" "$1"; }

"$tool" images >out 2>err
check "images lists 305" holds out "305       115820    2576       41160"
check "images lists 234" holds out "234        23070     514        8192"

"$maker" --id 305 -o A.hex && "$tool" decode A.hex -o A.bin >out 2>err
check "decode 305 prints dataTotalLen" holds out "dataTotalLen: 41160"
check "decode 305 writes the image" test "$(wc -c <A.bin)" -eq 41160
check "the image sums to the final checksum" test \
    "$(od -An -v -tu1 A.bin | tr -s ' ' '\n' | awk '{s += $1} END {printf "%04X", s % 65536}')" = AF25

"$maker" --id 234 -o B.hex && "$tool" decode --records B.hex >out 2>err
check "decode --records gives 512 records" test "$(wc -l <out)" -eq 512
check "the first record is at 0000" test "$(head -c 5 out)" = "0000 "
check "the last record is at 1ff0" test "$(tail -n 1 out | head -c 5)" = "1ff0 "
check "the records are logged" holds log.htm "(txt) @1FF0, "

"$maker" --bytes 103 --checksum 0x1234 -o demo.hex && "$tool" decode demo.hex -o demo.bin >out 2>err
check "an image of any length" holds out "dataTotalLen: 103"
check "with the checksum asked for" test \
    "$(od -An -v -tu1 demo.bin | tr -s ' ' '\n' | awk '{s += $1} END {printf "%04X", s % 65536}')" = 1234

sed '3s/^\(.\{20\}\)./\1G/' A.hex >bad.hex
"$tool" decode bad.hex -o bad.bin >out 2>err
status=$?
check "a bad image fails" test "$status" -eq 1
check "with an error alert naming the image and line" holds err \
    "ERROR (image): The image \"bad.hex\" can't be used: line 3: 'G' at column 21 is not a hexadecimal digit."
check "and writes nothing" test ! -e bad.bin

"$maker" --bytes 1 --checksum 0x1234 -o none.hex >out 2>err
check "an unreachable checksum is refused" test $? -eq 1
"$maker" --id 999 >out 2>err
check "an unknown id is a usage error" test $? -eq 2
"$tool" decode A.hex >out 2>err
check "decode without -o or --records is a usage error" test $? -eq 2

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

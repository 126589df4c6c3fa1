#!/usr/bin/env bash
# The image commands of quorvix-update and the image generator, run as a user runs them.
set -u
tool=$1
maker=$2
source "$(dirname "$0")/../support/cli_cases.sh"

# sum16 NAME FILE: the 16-bit sum of a file's bytes, four upper-case hex digits.
sum16() {
    od -An -v -tu1 "$work/$1/$2" | tr -s ' ' '\n' | awk '{s += $1} END {printf "%04X", s % 65536}'
}
# equals NAME WHAT ACTUAL EXPECTED: a value found in a case is the one expected.
equals() {
    [ "$3" = "$4" ] && return 0
    fail "$1" "$2 is \"$3\", expected \"$4\""
    return 1
}

run images 0 "$tool" images &&
    holds images stdout "305       115820    2576       41160" &&
    holds images stdout "234        23070     514        8192" && pass

# The A image decodes to its 41,160 bytes, which sum to its final checksum.
run image-a 0 "$maker" --id 305 -o A.hex && run image-a 0 "$tool" decode A.hex -o A.bin &&
    holds image-a stdout "dataTotalLen: 41160" &&
    equals image-a "the size of A.bin" "$(wc -c <"$work/image-a/A.bin")" 41160 &&
    equals image-a "the sum of A.bin" "$(sum16 image-a A.bin)" AF25 && pass

# The B image's records: 512 of them, from 0000 to 1ff0, each one logged.
run records 0 "$maker" --id 234 -o B.hex && run records 0 "$tool" decode --records B.hex &&
    equals records "the number of records" "$(text_of records stdout | wc -l)" 512 &&
    equals records "the first record" "$(text_of records stdout | head -c 5)" "0000 " &&
    equals records "the last record" "$(text_of records stdout | tail -n 1 | head -c 5)" "1ff0 " &&
    holds records log.htm "(txt) @1FF0, " && pass

# An image of any length, with the checksum asked for.
run any-length 0 "$maker" --bytes 103 --checksum 0x1234 -o demo.hex &&
    run any-length 0 "$tool" decode demo.hex -o demo.bin &&
    holds any-length stdout "dataTotalLen: 103" &&
    equals any-length "the sum of demo.bin" "$(sum16 any-length demo.bin)" 1234 && pass

# One bad digit: an alert that names the image and the line, and nothing written.
mkdir -p "$work/bad-digit"
sed '3s/^\(.\{20\}\)./\1G/' "$work/image-a/A.hex" >"$work/bad-digit/bad.hex"
run bad-digit 1 "$tool" decode bad.hex -o bad.bin &&
    holds bad-digit stderr "ERROR (image): The image \"bad.hex\" can't be used: line 3: 'G' at column 21 is not a hexadecimal digit." &&
    absent bad-digit bad.bin && pass

run unreachable-checksum 1 "$maker" --bytes 1 --checksum 0x1234 -o none.hex && pass
run unknown-id 2 "$maker" --id 999 && pass
run decode-without-output 2 "$tool" decode A.hex && pass

finish

# Sourced by the scripts that run a program as a user would, each case in a folder of
# its own under $work: run, pass/fail, and checks on the files a case leaves.
# The sourcing script sets nothing; it ends with `finish`.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
# A hang guard only: no case should come near it.
guard=${guard:-60}

fail() {
    echo "FAIL $1: $2"
    [ -f "$work/$1/stderr" ] && sed 's/^/    stderr: /' "$work/$1/stderr" | head -10
    [ -f "$work/$1/stdout" ] && sed 's/^/    stdout: /' "$work/$1/stdout" | head -10
    failed=$((failed + 1))
}
pass() { passed=$((passed + 1)); }

# run NAME EXPECTED_STATUS COMMAND...: runs the command in the case's own folder.
run() {
    local dir="$work/$1"
    mkdir -p "$dir"
    (cd "$dir" && timeout "$guard" "${@:3}" >stdout 2>stderr)
    local status=$?
    if [ "$status" -ne "$2" ]; then
        fail "$1" "exit status $status, expected $2"
        return 1
    fi
}
# text_of NAME FILE: a file of the case, its line ends read as "\n" on every platform.
text_of() { tr -d '\r' <"$work/$1/$2"; }
# holds NAME FILE TEXT / lacks NAME FILE TEXT: a fixed text in a file of the case
# (backslash escapes such as \n stand for their characters).
holds() {
    text_of "$1" "$2" | grep -qF -- "$(printf '%b' "$3")" && return 0
    fail "$1" "$2 does not hold \"$3\""
    return 1
}
lacks() {
    text_of "$1" "$2" | grep -qF -- "$(printf '%b' "$3")" || return 0
    fail "$1" "$2 holds \"$3\""
    return 1
}
# same NAME FILE FILE: two files under $work are equal byte for byte.
same() {
    cmp -s "$work/$2" "$work/$3" && return 0
    fail "$1" "$2 and $3 differ"
    return 1
}
# present NAME FILE / absent NAME FILE: a file of the case is there (and not empty), or
# is not.
present() {
    [ -s "$work/$1/$2" ] && return 0
    fail "$1" "$2 is missing or empty"
    return 1
}
absent() {
    [ ! -e "$work/$1/$2" ] && return 0
    fail "$1" "$2 is there"
    return 1
}
finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

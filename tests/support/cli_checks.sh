# The checks of the scripts that run the tools as a user does. Source it; each case runs in
# a folder of its own under $work, removed at exit; end the script with checks_done.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# run NAME EXPECTED_STATUS COMMAND...: runs the command in the case's folder.
run() {
    case_dir="$work/$1"
    mkdir -p "$case_dir"
    (cd "$case_dir" && "${@:3}" >stdout 2>stderr)
    status=$?
    if [ "$status" -ne "$2" ]; then
        fail "$1" "exit status $status, expected $2"
        return 1
    fi
    return 0
}
fail() {
    echo "FAIL $1: $2"
    [ -f "$work/$1/stderr" ] && sed 's/^/    stderr: /' "$work/$1/stderr" | head -20
    failed=$((failed + 1))
}
pass() { passed=$((passed + 1)); }
# The tool's texts end their lines as the platform does; the checks read "\n" for both.
text_of() { tr -d '\r' <"$work/$1/$2"; }
# holds NAME FILE TEXT: the case's file holds TEXT (printf escapes allowed).
holds() {
    if text_of "$1" "$2" | grep -qF -- "$(printf -- "$3")"; then return 0; fi
    fail "$1" "$2 does not hold $(printf "%q" "$(printf -- "$3")")"
    return 1
}
checks_done() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

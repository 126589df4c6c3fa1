#!/usr/bin/env bash
# The manual page and the bash completion follow the program: every command and option
# that `quorvix-update --help` lists is in the manual page, and the completion offers the
# commands, boards and faults that --help names.
# usage: docs_match_test.sh QUORVIX_UPDATE MAN_PAGE_SOURCE COMPLETION_SCRIPT
set -u
tool=$1
man=$2
completion=$3
failed=0
fail() {
    echo "FAIL $1"
    failed=$((failed + 1))
}

help=$("$tool" --help)
commands=$(printf '%s\n' "$help" | awk '/^Commands:/ { on = 1; next } /^[^ ]/ { on = 0 } on && NF { print $1 }')
[ -n "$commands" ] || fail "no commands in --help"
for command in $commands; do
    grep -qF -- "*$command*" "$man" || fail "the manual page lacks the command $command"
done
for option in $(printf '%s\n' "$help" | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "*$option*" "$man" || fail "the manual page lacks the option $option"
done

# complete WORDS...: what the completion offers for the last word.
complete_words() {
    bash -c '
        source /usr/share/bash-completion/bash_completion || exit 1
        source "$1" || exit 1
        compopt() { :; }  # only meaningful inside a real completion
        shift
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE="${COMP_WORDS[*]}"
        COMP_POINT=${#COMP_LINE}
        _quorvix_update "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}"
    ' _ "$completion" "$@"
}
if [ -r /usr/share/bash-completion/bash_completion ]; then
    [ "$(complete_words "$tool" "" | sort | tr '\n' ' ')" = "$(printf '%s\n' $commands | sort | tr '\n' ' ')" ] ||
        fail "the completion does not offer exactly the commands: $(complete_words "$tool" "" | tr '\n' ' ')"
    [ "$(complete_words "$tool" "update-" | tr '\n' ' ')" = "update-a update-b " ] ||
        fail "update- completes to: $(complete_words "$tool" "update-" | tr '\n' ' ')"
    complete_words "$tool" --sim "" | grep -qx ldrom || fail "--sim does not offer ldrom"
    complete_words "$tool" --sim-fault no | grep -qx 'no-reply@' || fail "--sim-fault does not offer no-reply@"
    complete_words "$tool" --be | grep -qx -- '--beta' || fail "--be does not complete to --beta"
    [ -z "$(complete_words "$tool" list "")" ] || fail "list, which takes no arguments, is offered some"
else
    echo "bash-completion is not installed: the completion is not checked"
fi

[ "$failed" -eq 0 ] && echo "PASS the manual page and the completion match --help"
[ "$failed" -eq 0 ]

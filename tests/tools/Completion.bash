#!/usr/bin/env bash
# The bash completion as a shell user meets it: sourced, then asked for the words after a line typed so far.
# The options it offers for each command are those filetime COMMAND --help lists, and the member names those
# filetime get prints.
#   Completion.bash COMPLETION-SCRIPT FILETIME SCRATCH
set -uo pipefail
completion=$1 filetime=$2 scratch=$3
rm -rf "$scratch" && mkdir -p "$scratch/folder" && : >"$scratch/one.txt" && : >"$scratch/two words.txt"
cd "$scratch" || exit 1
# shellcheck source=/dev/null
source "$completion"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# offered WORD...: the words offered after the line WORD... (the last one is the word being typed), sorted,
# one a line.
offered() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _filetime
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

# expect 'LINE' WORD...: the line, typed up to its end (a trailing blank starts a new word), offers exactly
# these words.
expect() {
    local line=$1
    shift
    local -a words
    read -r -a words <<<"$line"
    [[ $line == *' ' ]] && words+=('')
    local got wanted
    got=$(offered "${words[@]}")
    wanted=$(printf '%s\n' "$@" | sort)
    [ "$got" = "$wanted" ] || fail "'$line' offers [${got//$'\n'/ }], not [${wanted//$'\n'/ }]"
}

# The options a help text lists: every -x and --name at the start of one of its option lines.
help_options() {
    "$filetime" "$@" --help | grep -E '^  +-' | grep -oE '(^|[ ,])--?[A-Za-z][-A-Za-z]*' | tr -d ' ,' | sort -u
}

commands=(members get set exchange demo help)
dateMembers=$("$filetime" get one.txt | sed -n 's/^  \([A-Za-z]*XKZ\) .*/\1/p')
dateTimeMembers=$("$filetime" get one.txt --datetime | sed -n 's/^  \([A-Za-z]*XKZ\) .*/\1/p')
[ -n "$dateMembers" ] && [ -n "$dateTimeMembers" ] || fail "filetime get printed no member names"

expect 'filetime ' "${commands[@]}"
expect 'filetime g' get
expect 'filetime --utc g' get
expect 'filetime --library lib.so ' "${commands[@]}"
expect 'filetime help ' "${commands[@]}"
# shellcheck disable=SC2046
expect 'filetime get --' $(help_options get | grep '^--')
expect 'filetime get --m' --member
expect 'filetime set --re' --reference
# shellcheck disable=SC2086
expect 'filetime get --member ' modified accessed created $dateMembers
# shellcheck disable=SC2086
expect 'filetime --datetime get --member ' modified accessed created $dateTimeMembers
# shellcheck disable=SC2086
expect 'filetime get one.txt --member = ' modified accessed created $dateMembers
expect 'filetime get --member mod' modified
expect 'filetime get --member Acc' AccessDateXKZ
expect 'filetime --host-version 2019' 2019.02
expect 'filetime set one.txt --modified n' now
expect 'filetime get ' folder one.txt 'two words.txt'
expect 'filetime get t' 'two words.txt'
expect 'filetime set one.txt -r o' one.txt
expect 'filetime exchange one.txt f' folder
expect 'filetime get -- --' ''

# Every option the help of a command lists is offered for it, and nothing else.
for command in '' "${commands[@]}"; do
    listed=$(help_options $command)
    got=$(offered filetime $command -)
    [ "$got" = "$listed" ] ||
        fail "'filetime $command -' offers [${got//$'\n'/ }], not what its help lists [${listed//$'\n'/ }]"
done

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "completion: every check passed"

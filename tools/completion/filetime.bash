# Bash completion for filetime: commands, options (before or after the command), member names after
# --member, host versions after --host-version, files and folders for paths. Installed as
# share/bash-completion/completions/filetime; to try it in a shell: source tools/completion/filetime.bash

# The options of every command, and each command's own, as filetime --help and filetime COMMAND --help
# list them.
_filetime_global_options='--library --host-version --trace --help -h --version -V'
_filetime_command_options() {
    case $1 in
        members) echo '--json' ;;
        get) echo '--utc --datetime --member --values --json' ;;
        set) echo '--modified --accessed --created --reference -r --utc --datetime --quiet --json' ;;
        exchange) echo '--json' ;;
        demo) echo '--keep' ;;
    esac
}

# The member names get --member takes: the short names, and the members of the kind read.
_filetime_member_names() {
    local kind=Date
    [ "$1" = datetime ] && kind=DateTime
    local stem names='modified accessed created'
    for stem in Modification Creation Backup AttributeModification Access AddedToDirectory; do
        names+=" ${stem}${kind}XKZ"
    done
    echo "$names"
}

_filetime() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev='' option_words=()
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # --option=value: the shell splits it at the '='.
    if [ "$cur" = '=' ]; then
        cur=''
    elif [ "$prev" = '=' ] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    # The command: the first word that is neither an option nor an option's value.
    local command='' datetime='' ended='' at word
    for ((at = 1; at < COMP_CWORD; at++)); do
        word=${COMP_WORDS[at]}
        if [ -n "$ended" ]; then
            [ -z "$command" ] && command=$word
            continue
        fi
        case $word in
            --) ended=1 ;;
            --datetime) datetime=datetime ;;
            --library | --host-version | --modified | --accessed | --created | --reference | -r | --member)
                [ "${COMP_WORDS[at + 1]}" = '=' ] && ((at++))
                ((at++)) ;;
            -*) ;;
            *) [ -z "$command" ] && command=$word ;;
        esac
    done

    local IFS=$'\n'
    case $prev in
        --library | --reference | -r)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        --host-version)
            COMPREPLY=($(compgen -W $'2020.02\n2019.02\n2013\n2012\n2011\n3000\nnone' -- "$cur"))
            return ;;
        --member)
            COMPREPLY=($(IFS=' ' compgen -W "$(_filetime_member_names "$datetime")" -- "$cur"))
            return ;;
        --modified | --accessed | --created)
            COMPREPLY=($(compgen -W 'now' -- "$cur"))
            return ;;
    esac

    if [ -z "$ended" ] && [[ $cur == -* ]]; then
        COMPREPLY=($(IFS=' ' compgen -W "$(_filetime_command_options "$command") $_filetime_global_options" -- "$cur"))
    elif [ -z "$command" ] || [ "$command" = help ]; then
        COMPREPLY=($(IFS=' ' compgen -W 'members get set exchange demo help' -- "$cur"))
    else
        case $command in
            get | set | exchange)
                compopt -o filenames 2>/dev/null
                COMPREPLY=($(compgen -f -- "$cur")) ;;
        esac
    fi
}
complete -F _filetime filetime

# bash completion for brimscan, installed as share/bash-completion/completions/brimscan.
# Completes the commands, each command's options and their values, and for the drive argument
# the letters of the drive map (BRIMVIEW_DRIVES, or C and D by default) and directories.

_brimscan_drives() {
    local map=${BRIMVIEW_DRIVES:-C=;D=} item letters=()
    local IFS=';'
    for item in $map; do
        item=${item#"${item%%[![:space:]]*}"}
        [[ $item == [A-Za-z]=* ]] && letters+=("${item:0:1}")
    done
    printf '%s\n' "${letters[@]^^}"
}

_brimscan() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null 2>&1; then
        _init_completion -s || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local commands="scan tree gauges pie scans files export import push diff rescan watch"
    if ((cword == 1)); then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--help -h --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    local command=${words[1]} options=""
    case $command in
        scan) options="-q --quiet -x --one-file-system -X --threads --no-database --rename-damaged-database --tree-file-on-drive --exclude --exclude-from --host --method" ;;
        tree) options="-q --quiet --tree-file --disk-usage --human --si --width" ;;
        pie) options="-q --quiet --cumulative --tree-file --disk-usage --human --si" ;;
        gauges | scans) options="--human --si" ;;
        files) options="--scan --top --human --si" ;;
        export) options="--scan --format" ;;
        import) options="--drive --host --human --si" ;;
        push) options="--to" ;;
        diff) options="--since --top --format --disk-usage --human --si" ;;
        rescan) options="-q --quiet --no-database" ;;
        watch) options="-q --quiet --format --human --si" ;;
        *) return ;;
    esac

    # After "--" every word is an argument.
    local i ended=0
    for ((i = 2; i < cword; i++)); do
        [[ ${words[i]} == -- ]] && ended=1
    done

    # The value of an option that takes one.
    ((ended)) || case $prev in
        --format)
            if [[ $command == diff ]]; then
                COMPREPLY=($(compgen -W "text csv json" -- "$cur"))
            elif [[ $command == export ]]; then
                COMPREPLY=($(compgen -W "csv json ncdu" -- "$cur"))
            elif [[ $command == watch ]]; then
                COMPREPLY=($(compgen -W "text json" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "csv json" -- "$cur"))
            fi
            return
            ;;
        --threads | --scan | --top | --since | --width | --host | --exclude | --to)
            return
            ;;
        --exclude-from | -X)
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --method)
            COMPREPLY=($(compgen -W "auto tables walk" -- "$cur"))
            return
            ;;
        --drive)
            COMPREPLY=($(compgen -W "$(_brimscan_drives)" -- "$cur"))
            return
            ;;
    esac

    if [[ $cur == -* ]] && ((!ended)); then
        COMPREPLY=($(compgen -W "$options --help -h --" -- "$cur"))
        return
    fi
    [[ $command == gauges ]] && return
    # import takes an export file (or - for standard input).
    if [[ $command == import ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
        return
    fi

    # The words that are not options or their values: the drive, and for rescan its path.
    local given=0 past=0
    for ((i = 2; i < cword; i++)); do
        if ((past)); then
            ((given++))
            continue
        fi
        case ${words[i]} in
            --) past=1 ;;
            --format | --threads | --scan | --top | --since | --exclude | --exclude-from | -X | --host | --drive | --width) ((i++)) ;;
            -*) ;;
            *) ((given++)) ;;
        esac
    done
    if ((given == 0)); then
        COMPREPLY=($(compgen -W "$(_brimscan_drives)" -- "$cur") $(compgen -d -- "$cur"))
    elif [[ $command == rescan && $given -eq 1 ]]; then
        COMPREPLY=($(compgen -d -- "$cur"))
    fi
} &&
    complete -o filenames -F _brimscan brimscan

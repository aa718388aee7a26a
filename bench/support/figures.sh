# Sourced by the comparison scripts in bash: each figure they print also goes,
# as one tab-separated row, to BUILD/bench/results/SCRIPT.tsv, which
# goal-summary.py lists at the end of `make bench`. The machine's load when the
# script starts and ends is printed and kept beside it (SCRIPT.load).
#
#   figures_begin BUILD_DIR
#   figure BENCHMARK FIGURE VALUE GOAL PEER VERDICT   (VERDICT: met, NOT met, at floor: ..., not measured or empty)

figures_file=

# note_load RESULTS_DIR NAME start|end: the one-minute load average, printed and kept.
note_load() {
    local load cores
    load=$(cut -d' ' -f1 /proc/loadavg)
    cores=$(nproc 2>/dev/null || echo 1)
    echo "$2: load $load at the $3 ($cores cores$(awk -v l="$load" -v c="$cores" 'BEGIN { if (l > c) printf ", busy" }'))"
    if [ "$3" = start ]; then
        printf 'start\t%s\t%s\n' "$load" "$cores" >"$1/$2.load"
    else
        printf 'end\t%s\t%s\n' "$load" "$cores" >>"$1/$2.load"
    fi
}

figures_begin() {
    local results="$1/bench/results"
    figures_file="$results/$(basename "$0").tsv"
    mkdir -p "$results"
    : >"$figures_file"
    note_load "$results" "$(basename "$0")" start
    # shellcheck disable=SC2064
    trap "note_load $(printf '%q %q' "$results" "$(basename "$0")") end" EXIT
}

figure() {
    [ -n "$figures_file" ] || return 0
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" "$6" >>"$figures_file"
}

# Sourced by the comparison scripts in bash: each figure they print also goes,
# as one tab-separated row, to BUILD/bench/results/SCRIPT.tsv, which
# goal-summary.py lists at the end of `make bench`.
#
#   figures_begin BUILD_DIR
#   figure BENCHMARK FIGURE VALUE GOAL PEER VERDICT   (VERDICT: met, NOT met or empty)

figures_file=
figures_begin() {
    figures_file="$1/bench/results/$(basename "$0").tsv"
    mkdir -p "$(dirname "$figures_file")"
    : >"$figures_file"
}

figure() {
    [ -n "$figures_file" ] || return 0
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" "$6" >>"$figures_file"
}

#!/usr/bin/env python3
"""Prints every figure of a `make bench` run beside its goal and its peer, as
one table at the end of the run.

    bench/support/goal-summary.py RESULTS_DIR

Figures come from two places in RESULTS_DIR: the Google Benchmark programs'
JSON files (PROGRAM.json), read through the GOALS table below, and the rows the
comparison scripts write themselves (SCRIPT.tsv, see figures.py). A goal whose
benchmark did not run (filtered out, skipped, crashed) is listed as "not run",
so that a missing figure is never mistaken for a met one.
"""
import csv
import glob
import json
import math
import os
import re
import sys
from dataclasses import dataclass


@dataclass
class Goal:
    program: str
    benchmark: str  # full match against the run's name, without "/iterations:N" and the like
    figure: str  # a counter, "time" (ms per iteration), "GB/s" or "MB/s"
    goal: str = ""  # "< 2", "<= 1.5x" (a ratio to the peer), ">= 500"; empty: no goal stated
    peer: str = ""  # a benchmark of the same program (\1 refers to the groups above), or what the peer is
    peer_figure: str = ""  # the peer's figure, by default the same as ours
    unit: str = "ms"
    # A benchmark of the same program (\1 as in peer) that measures the cost
    # no change of ours can remove: the library's own work alone, or the same
    # case without the library. Where our figure misses the goal and the floor
    # misses it by itself, the row says "floor: <figure>" instead of "NOT met";
    # the goal stays as it is.
    floor: str = ""
    floor_figure: str = ""
    # A floor of time that ours can only reach, as the moment the last work we
    # must wait for began: ours above it misses the goal by its own work.
    within_floor: bool = False
    floor_label: str = ""  # what the floor is, where its benchmark's name does not say


# The goals as the issues that asked for each benchmark set them. A peer given
# as a benchmark name is read from the same run; a peer in words names where it
# is timed instead.
GOALS = [
    # Text view and editor typing: keystroke to paint.
    Goal("TextViewBench", r"BM_KeystrokeToPaint/wrap:(\d)", "median_ms", "< 2"),
    Goal("TextViewBench", r"BM_KeystrokeToPaint/wrap:(\d)", "worst_ms", "< 8"),
    Goal("TextViewBench", r"BM_SetTextAndFirstScreen/wrap:(\d)", "median_ms"),
    Goal("TextViewBench", r"BM_ScrollOnePage/wrap:(\d)", "median_ms"),
    Goal("TextViewBench", r"BM_FirstScreen100MB/wrap:(\d)", "first_screen_ms", "< 1000"),
    Goal("TextViewBench", r"BM_FirstScreen100MB/wrap:(\d)", "resident_over_utf16", "< 3", unit="x"),
    Goal("EditorTypingBench", r"lines:\d+/wrap:\w+/(snapshot|invisibles):\w+/\w+/\w+", "median_ms", "< 2"),
    Goal("EditorTypingBench", r"lines:\d+/wrap:\w+/(snapshot|invisibles):\w+/\w+/\w+", "p99_ms", "< 5"),
    Goal("EditorTypingBench", r"lines:\d+/wrap:\w+/(snapshot|invisibles):\w+/\w+/\w+", "worst_ms", "< 8"),
    Goal("EditorTypingBench", r"lines:2000000/two carets top and bottom/type", "worst_ms", "< 8"),
    Goal("EditorTypingBench", r"lines:2000000/unmatched bracket/caret moves", "worst_ms", "< 8"),
    Goal("EditorTypingBench", r"lines:200000/1000 carets/type", "worst_ms", "< 16"),
    Goal("EditorTypingBench", r"single line 20M units/type/wrap:\w+/\d", "worst_ms", "< 16"),
    Goal("EditorTypingBench", r"single line 20M units/open/wrap:\w+/\d", "median_ms", "< 200"),
    Goal("EditorTypingBench", r"single line 20M units/open/wrap:\w+/\d", "memory_over_utf16", "< 3", unit="x"),
    # Highlighting in the editor window, beside the same editor with it off.
    Goal("EditorHighlightingBench", r"(.*), highlighting on", "median_ms", "< 2", r"\1, highlighting off",
         floor=r"\1, highlighting off"),
    Goal("EditorHighlightingBench", r"(C\+\+ .*|JSON 1 MB), highlighting on", "worst_ms", "< 8",
         r"\1, highlighting off"),
    Goal("EditorHighlightingBench", r"(JSON 20 MB one line|script 1 MB one line), highlighting on", "worst_ms", "< 16",
         r"\1, highlighting off"),
    # CPU per key counts where the pauses let every delayed pass run between keys;
    # the 40 ms row leaves some of that work to after the last key.
    Goal("EditorHighlightingBench", r"C .*, all features, .*250 ms pauses", "cpu_per_key_ms", "< 5",
         "Kate: compare-with-kate"),
    Goal("EditorHighlightingBench", r"C .*, all features, .*250 ms pauses", "cpu_per_key_p99_ms", "< 16",
         "Kate: compare-with-kate"),
    # Busy after the last key cannot end before the work the editor schedules
    # after a pause in typing (the minimap and the outline 0.4 s after the last
    # change, hints 0.35 s, the text to the server and its colours) and the
    # server's answers have come: the bench notes the end of the slice in which
    # the last of them came.
    Goal("EditorHighlightingBench", r"C .*, all features, .*", "busy_after_ms", "< 300", "Kate: compare-with-kate",
         floor=r"\g<0>", floor_figure="scheduled_until_ms", within_floor=True,
         floor_label="scheduled work until"),
    Goal("EditorHighlightingBench", r"C .*, all features, .*", "worst_ms", "< 8"),
    # Tree-sitter against its bare parse (0 C++ 1 MB, 1 JSON 1 MB, 2 Python 400 KB, 3 minified script,
    # 4 C 300 KB whose macros the grammar cannot place: $KORVEX_BENCH_C_FILE, or generated).
    # The floor of the texts parsed whole (2, 3): the parse and tree-sitter's own query cursors alone.
    Goal("HighlightingBench", r"HighlightFresh/(\d)", "time", "<= 1.5x", r"BareParse/\1",
         floor=r"BareParseAndQuery/\1"),
    Goal("HighlightingBench", r"HighlightAfterEdit/(\d)", "time", "< 10", r"IncrementalParse/\1",
         floor=r"IncrementalParse/\1"),
    Goal("HighlightingBench", r"RegexLayer(RulesOnly)?", "time"),
    # Documents: read rate beside cat, memory after edits.
    Goal("DocumentsBench", r"BM_ReadDocument_UTF8_100MB", "MB/s", ">= 500", "BM_Cat_UTF8_100MB", unit="MB/s"),
    Goal("DocumentsBench", r"BM_ReadDocument_Big5_50MB", "MB/s", "", "BM_Cat_Big5_50MB", unit="MB/s"),
    Goal("DocumentsBench", r"BM_MemoryAfter1000Edits_UTF8_100MB", "ratio", "<= 1.2", "resident after opening", unit="x"),
    Goal("EditorWindowBench", r"BM_OpenAndType100MBThroughTheWindow/\w+", "open_to_first_paint_ms", "< 1000",
         "kate: compare-open-100mb"),
    Goal("EditorWindowBench", r"BM_OpenAndType100MBThroughTheWindow/\w+", r"type_(start|middle|end)_median_ms", "< 2"),
    Goal("EditorWindowBench", r"BM_OpenAndType100MBThroughTheWindow/\w+", r"type_(start|middle|end)_worst_ms", "< 8"),
    Goal("EditorWindowBench", r"BM_OpenAndType100MBThroughTheWindow/\w+", "edits_over_open", "<= 1.2",
         "resident after opening", unit="x"),
    Goal("HexViewerBench", r"BM_HexFirstPage/(\d+)", "first_page_ms_median", "< 50"),
    # Flat memory: the viewer holds a few pages of the 4 GiB file, as of the 64 KiB one.
    Goal("HexViewerBench", r"BM_HexFirstPage/4294967296", "resident_growth_mb", "< 5", "BM_HexFirstPage/65536",
         unit="MB"),
    # Search.
    Goal("SearchBench", r"BM_Literal(CaseSensitive|Caseless|NonASCII)", "GB/s", ">= 1", unit="GB/s"),
    Goal("SearchBench", r"BM_(LiteralWholeWord|Regex\w+)", "GB/s", unit="GB/s"),
    Goal("DocumentFindBench", r"BM_TypeLiteral", "shown_median_ms", "< 50"),
    Goal("DocumentFindBench", r"BM_Type(Literal|Regex)", "slowest_keystroke_ms", "< 8"),
    Goal("DocumentFindBench", r"BM_TypeRegex", "shown_median_ms"),
    Goal("DocumentFindBench", r"BM_ReplaceAllAndUndo", "replace_median_ms", "< 1000"),
    Goal("DocumentFindBench", r"BM_ReplaceAllAndUndo", "undo_median_ms", "< 1000"),
    # Compare: the engine in process; GNU diff is timed as a whole process by compare-with-tools.
    Goal("CompareDiffBench", r"BM_Compare\w+/(\d+)", "time", "", "GNU diff: compare-with-tools"),
    # Editing commands; sort and column are timed by compare-line-commands.
    # The floor: the block's line feeds found and a new text of its size written.
    Goal("LineCommandsBench", r"BM_(Sort|Unique|Align)(Lines|CSV)", "time", "< 300",
         "sort/column: compare-line-commands", floor=r"BM_Copy\2"),
    Goal("LineCommandsBench", r"BM_Copy(Lines|CSV)", "time"),
    # Sidebar, palette, macros, minimap.
    Goal("SidebarBench", r"BM_OpenWorkspaceToFirstPaint", "median_ms", "< 100"),
    Goal("SidebarBench", r"BM_ExpandAllToPaint", "median_ms"),
    Goal("SidebarBench", r"BM_FilterKeystrokeInExpandedTree", "worst_ms", "< 16"),
    Goal("PaletteMacroBench", r"BM_PaletteSymbolModeOverAProject", "open_to_first_paint_median_ms", "< 50"),
    Goal("PaletteMacroBench", r"BM_PaletteSymbolModeOverAProject", "keystroke_worst_ms", "< 8"),
    Goal("PaletteMacroBench", r"BM_PlayAMacroOfTenThousandCharacters", "characters_per_second_median", ">= 20000",
         unit="chars/s"),
    Goal("MinimapBench", r"BM_RefreshWindowMinimap", "worst_ms", "< 16"),
    Goal("MinimapBench", r"BM_RenderPicture/(\d)", "median_ms"),
    # Language services.
    Goal("ToolbarTypingBench", r"BM_TypingWithTheUndoReplaceButton", "median_ms", "<= 1.1x",
         "BM_TypingWithoutTheUndoReplaceButton"),
    Goal("ToolbarTypingBench", r"BM_TypingWithTheUndoReplaceButton", "p99_ms", "<= 1.1x",
         "BM_TypingWithoutTheUndoReplaceButton"),
    Goal("LanguageBench", r"BM_TypingWithTheCppServer", "median_ms", "<= 1.1x", "BM_TypingWithoutAServer"),
    Goal("LanguageBench", r"BM_TypingWithTheCppServer", "worst_ms", "< 8", "BM_TypingWithoutAServer"),
    Goal("LanguageBench", r"BM_TypingWithTheCppServer", "diagnostics_paint_worst_ms", "< 50"),
    Goal("ProjectRenameBench", r"BM_ProjectRenamePlan", "median_ms", "< 1000", "BM_ProjectRenameWithGrepAndSed"),
    Goal("ProjectRenameBench", r"BM_ProjectRenameInTheEditor", "median_ms", "", "BM_ProjectRenameWithGrepAndSed"),
    Goal("ProjectRenameBench", r"BM_ProjectRenameInTheEditor", "ui_stall_worst_ms", "< 16", "BM_InterfaceThreadIdle"),
    Goal("WorkspaceSymbolsBench", r"BM_WorkspaceSymbols\w+", "median_ms", "< 200"),
    Goal("WorkspaceSymbolsBench", r"BM_WorkspaceSymbols\w+", "ui_block_worst_ms", "< 16"),
    # The same block as the interface thread's own CPU time, which the machine's load does not stretch.
    Goal("WorkspaceSymbolsBench", r"BM_WorkspaceSymbols\w+", "ui_busy_cpu_worst_ms", "< 16"),
    # Markdown and its preview, beside the cmark-gfm command.
    Goal("MarkdownBench", r"BM_Markdown(Editable)?Page_1MB", "time", "<= 3x", "BM_CmarkGfmCommand_1MB"),
    Goal("MarkdownBench", r"BM_HostileRawHTMLPage/(\d)", "median_ms", "<= 2x", r"BM_HostileRawHTMLCmarkGfmCommand/\1",
         floor=r"BM_HostileRawHTMLCmarkGfmInProcess/\1"),
    Goal("MarkdownBench", r"BM_ThirtyReferencesTo16MBImage", "median_ms"),
    Goal("MarkdownBench", r"BM_ThirtyReferencesTo16MBImage", "resident_growth_MB", unit="MB"),
    Goal("MarkdownLivePreviewBench", r"BM_FirstPage/1024", "median_ms", "< 1500", r"BM_FirstPageDeliveredWhole/1024"),
    Goal("MarkdownLivePreviewBench", r"BM_FirstPage/100", "median_ms", "", r"BM_FirstPageDeliveredWhole/100"),
    Goal("MarkdownLivePreviewBench", r"BM_FirstPageWithSpareReady/(\d+)", "median_ms", "", r"BM_FirstPage/\1"),
    Goal("MarkdownLivePreviewBench", r"BM_OneCharacterEditInPlace/100", "median_ms", "< 150",
         r"BM_OneCharacterEditReloadingWholePage/100"),
    Goal("MarkdownLivePreviewBench", r"BM_OneCharacterEditInPlace/1024", "median_ms", "< 500",
         r"BM_OneCharacterEditReloadingWholePage/1024"),
    Goal("PreviewLoadBench", r"BM_(LoadLargePage|UpdateAfterOneCharacterEdit)/(\d+)", "finished_ms"),
]

# Google Benchmark appends these to a run's name; the goals name runs without them.
DECORATIONS = re.compile(r"/(iterations:\d+|manual_time|real_time|repeats:\d+|threads:\d+)")
TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def figure_of(run, figure):
    if figure == "time":
        return run["real_time"] * TO_MS[run.get("time_unit", "ns")]
    if figure == "GB/s":
        return run["bytes_per_second"] / 1e9 if "bytes_per_second" in run else None
    value = run.get(figure)
    return value if isinstance(value, (int, float)) else None


def verdict(value, goal, peer_value):
    """("met" | "NOT met" | "not run" | "", goal as printed). A relative goal
    whose peer did not run is neither met nor missed: it was not measured."""
    if not goal:
        return "", "no goal stated"
    match = re.fullmatch(r"(<=|>=|<|>)\s*([\d.]+)(x?)", goal)
    if not match:
        return "", goal
    operator, limit, relative = match.group(1), float(match.group(2)), match.group(3) == "x"
    if relative:
        if peer_value is None or peer_value <= 0:
            return "not run", goal + " of the peer (peer not run)"
        value = value / peer_value
    ok = {"<": value < limit, "<=": value <= limit, ">": value > limit, ">=": value >= limit}[operator]
    return ("met" if ok else "NOT met"), goal + (" of the peer" if relative else "")


def number(value, unit):
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return "-"
    text = f"{value:,.2f}" if abs(value) < 100 else f"{value:,.0f}"
    return f"{text} {unit}".strip()


def google_benchmark_rows(results):
    rows = []
    runs_by_program = {}
    for path in sorted(glob.glob(os.path.join(results, "*.json"))):
        program = os.path.basename(path)[: -len(".json")]
        try:
            with open(path) as f:
                runs = json.load(f).get("benchmarks", [])
        except (OSError, ValueError):
            runs = []
        runs_by_program[program] = {DECORATIONS.sub("", run["run_name"]): run for run in runs
                                    if run.get("run_type", "iteration") == "iteration" and not run.get("error_occurred")}
    for goal in GOALS:
        runs = runs_by_program.get(goal.program)
        matches = [] if runs is None else list(goal_rows(goal, runs))
        if not matches:
            rows.append((goal.program, goal.benchmark, goal.figure, "not run", goal.goal or "no goal stated", goal.peer, ""))
        elif len(matches) <= AGGREGATE_ABOVE:
            rows.extend(row for _, row in matches)
        else:
            rows.append(aggregate(goal, matches))
    return rows


# A goal that holds for many cases (every place and action of the typing
# benchmark) gets one row: the case furthest from the goal, and how many missed.
AGGREGATE_ABOVE = 4


def aggregate(goal, matches):
    higher_is_better = goal.goal.startswith(">")
    value, row = (min if higher_is_better else max)(matches, key=lambda match: match[0])
    missed = sum(match_row[6] == "NOT met" for _, match_row in matches)
    floors = [match_row[6] for _, match_row in matches if match_row[6].startswith("floor:")]
    result = "met" if missed == 0 else f"NOT met in {missed} of {len(matches)}"
    if missed == 0 and floors:
        worst_floor = row[6] if row[6].startswith("floor:") else floors[0]
        result = f"{worst_floor} ({len(floors)} of {len(matches)} at a floor)"
    if not goal.goal:
        result = ""
    name = f"{len(matches)} cases, {'lowest' if higher_is_better else 'highest'}: {row[1]}"
    return (row[0], name, row[2], row[3], row[4], row[5], result)


def goal_rows(goal, runs):
    """(value, row) for each run and figure the goal names."""
    for name, run in runs.items():
        found = re.fullmatch(goal.benchmark, name)
        if not found:
            continue
        figures = [goal.figure] if goal.figure in ("time", "GB/s") else [key for key in run if re.fullmatch(goal.figure, key)]
        for figure in figures:
            value = figure_of(run, figure)
            if value is None:
                continue
            peer_value, peer_text = None, goal.peer
            if goal.peer and (goal.peer.startswith("BM_") or "\\" in goal.peer or goal.peer in runs):
                peer_name = found.expand(goal.peer)
                peer_run = runs.get(peer_name)
                peer_value = figure_of(peer_run, goal.peer_figure or figure) if peer_run else None
                peer_text = f"{peer_name}: {number(peer_value, goal.unit)}"
            result, goal_text = verdict(value, goal.goal, peer_value)
            if result == "NOT met" and goal.floor:
                result = floor_verdict(goal, found, runs, figure) or result
            yield value, (goal.program, name, figure, number(value, goal.unit), goal_text, peer_text, result)


def floor_verdict(goal, found, runs, figure):
    """"floor: NAME VALUE" when the goal's floor misses the goal by itself
    (beside the same peer where the goal is relative), else None."""
    floor_name = found.expand(goal.floor)
    floor_run = runs.get(floor_name)
    floor_value = figure_of(floor_run, goal.floor_figure or figure) if floor_run else None
    peer_run = runs.get(found.expand(goal.peer)) if goal.peer else None
    peer_value = figure_of(peer_run, goal.peer_figure or figure) if peer_run else None
    if floor_value is None or verdict(floor_value, goal.goal, peer_value)[0] != "NOT met":
        return None
    if goal.within_floor:
        if figure_of(runs.get(found.group(0)), figure) > floor_value:
            return None
        return f"floor: {goal.floor_label or goal.floor_figure} {number(floor_value, goal.unit)}"
    return f"floor: {floor_name} {number(floor_value, goal.unit)}"


def script_rows(results):
    rows = []
    for path in sorted(glob.glob(os.path.join(results, "*.tsv"))):
        script = os.path.basename(path)[: -len(".tsv")]
        with open(path, newline="") as f:
            for fields in csv.reader(f, delimiter="\t"):
                if len(fields) == 6:
                    rows.append((script, *fields))
    return rows


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    results = sys.argv[1]
    rows = google_benchmark_rows(results) + script_rows(results)
    headers = ("program", "benchmark", "figure", "value", "goal", "peer", "")
    widths = [min(60, max(len(str(row[i])) for row in rows + [headers])) for i in range(len(headers))]
    print("\nEvery figure beside its goal and its peer (goals from the issues that asked for each benchmark):")
    for row in [headers] + rows:
        print("  ".join(str(cell)[:60].ljust(width) for cell, width in zip(row, widths)).rstrip())
    met = sum(row[6] == "met" for row in rows)
    missed = sum(row[6].startswith("NOT met") for row in rows)
    floors = sum(row[6].startswith("floor:") for row in rows)
    not_run = sum(row[3] == "not run" or row[6] == "not run" for row in rows)
    print(f"\n{met} rows met their goal, {missed} did not, {floors} stopped at a measured floor, {not_run} not run "
          f"(load average {' '.join(open('/proc/loadavg').read().split()[:3])}: figures on a busy machine are noisy)")
    return 0


if __name__ == "__main__":
    sys.exit(main())

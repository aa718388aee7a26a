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

sys.dont_write_bytecode = True  # no caches in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from figures import QUIET_AFTER_LAST_KEY, Restated  # noqa: E402


@dataclass
class Goal:
    program: str
    benchmark: str  # full match against the run's name, without "/iterations:N" and the like
    figure: str  # a counter, "time" (ms per iteration), "GB/s" or "MB/s"
    goal: str = ""  # "< 2", "<= 1.5x" (a ratio to the peer), ">= 500"; empty: no goal stated
    peer: str = ""  # a benchmark of the same program (\1 refers to the groups above, \g<0> is the run itself), or what the peer is
    peer_figure: str = ""  # the peer's figure, by default the same as ours
    unit: str = "ms"
    # A benchmark of the same program (\1 as in peer) that measures a cost
    # outside our control: a library's own work alone, a peer's, the delays
    # the editor is asked to keep. Where our figure misses the goal, the floor
    # misses it by itself and ours is within floor_margin of it, the row says
    # "at floor" instead of "NOT met"; further above it, the row is not met
    # and says how far above. The goal stays as it is.
    floor: str = ""
    floor_figure: str = ""
    floor_label: str = ""  # what the floor is, where its benchmark's name does not say
    floor_margin: float = 1.1
    # Our own code measured as a limit (the same editor with a feature off, our
    # own copy of the block): never a floor, but a missed goal prints how far
    # above it the figure is.
    reference: str = ""
    reference_figure: str = ""
    reference_label: str = ""
    # A goal that cannot be met by design, and what it becomes (figures.Restated).
    restated: Restated = None
    # A counter of the same run that is 0 where the benchmark could not take
    # the figure (and says so): the row is then "not measured", never a verdict.
    measured_by: str = ""
    # Many cases in one row (the one furthest from the goal); off where each
    # case's ratio and floor are read apart.
    aggregated: bool = True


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
    # The single line opened from its file through the window's open path (EditorWindowBench).
    Goal("EditorWindowBench", r"BM_OpenSingleLine20MThroughTheWindow", "open_to_first_paint_median_ms", "< 200"),
    Goal("EditorWindowBench", r"BM_OpenSingleLine20MThroughTheWindow", "open_to_idle_median_ms",
         measured_by="came_to_rest"),
    Goal("EditorWindowBench", r"BM_OpenSingleLine20MThroughTheWindow", "memory_over_utf16", "< 3", unit="x"),
    # Highlighting in the editor window, beside the same editor with it off:
    # our own code, so no floor, but a missed goal prints how far above it.
    Goal("EditorHighlightingBench", r"(.*), highlighting on", "median_ms", "< 2", r"\1, highlighting off",
         reference=r"\1, highlighting off", reference_label="highlighting off"),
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
    # Busy after the last key cannot end before the work the editor's delays
    # start after a pause in typing (the minimap and the outline 0.4 s after
    # the last change, hints 0.35 s, the text to the server and its colours)
    # and the server's answers have come: the bench notes the end of the slice
    # in which the last of them came, a floor at the same 100 ms grain (so a
    # margin of 1.0x: no later slice). The bench says where the reading could
    # not be taken (busy_after_measured 0).
    Goal("EditorHighlightingBench", r"C .*, all features, .*", "busy_after_ms", "< 300", "Kate: compare-with-kate",
         floor=r"\g<0>", floor_figure="scheduled_until_ms", floor_margin=1.0,
         floor_label="delays and server answers until", restated=QUIET_AFTER_LAST_KEY,
         measured_by="busy_after_measured"),
    Goal("EditorHighlightingBench", r"C .*, all features, .*", "worst_ms", "< 8"),
    # Tree-sitter against its bare parse (0 C++ 1 MB, 1 JSON 1 MB, 2 Python 400 KB, 3 minified script,
    # 4 C 300 KB whose macros the grammar cannot place: $KORVEX_BENCH_C_FILE, or generated), each
    # case's rounds timing the bare parse, tree-sitter's own parse and query cursors (2, 3: the texts
    # parsed whole) and our colouring in turn, so that load falls on all alike.
    Goal("HighlightingBench", r"HighlightFresh/(\d)", "highlight_median_ms", "<= 1.5x", r"\g<0>",
         peer_figure="bare_parse_median_ms", floor=r"\g<0>", floor_figure="parse_and_query_median_ms",
         floor_label="tree-sitter's parse and query cursors", aggregated=False),
    Goal("HighlightingBench", r"HighlightAfterEdit/([0124])", "highlight_median_ms", "< 10", r"\g<0>",
         peer_figure="incremental_parse_median_ms", floor=r"\g<0>", floor_figure="incremental_parse_median_ms",
         floor_label="tree-sitter's incremental parse", aggregated=False, measured_by="colours_match"),
    # The minified script's re-parse alone takes several times 10 ms: its goal is
    # restated to that floor.
    Goal("HighlightingBench", r"HighlightAfterEdit/3", "highlight_median_ms", "<= 1.2x", r"\g<0>",
         peer_figure="incremental_parse_median_ms", aggregated=False, measured_by="colours_match",
         restated=Restated("< 10", "<= 1.2x", "the colours after an edit of the 1 MB one-line script wait for "
                           "tree-sitter's incremental parse of it, which alone takes several times 10 ms")),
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
    # Flat memory: the viewer holds a few pages of the 1 GiB file of real bytes, as of the
    # 64 KiB one, over all twenty opens.
    Goal("HexViewerBench", r"BM_HexFirstPage/1073741824", "resident_growth_mb", "< 5", "BM_HexFirstPage/65536",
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
    # Beside our own copy of the block (its line feeds found and a new text of
    # its size written), which is no floor: it is our code too.
    Goal("LineCommandsBench", r"BM_(Sort|Unique|Align)(Lines|CSV)", "time", "< 300",
         "sort/column: compare-line-commands", reference=r"BM_Copy\2"),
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
NOT_MEASURED = "not measured"


def figure_of(run, figure):
    if run is None:
        return None
    if figure == "time":
        return run["real_time"] * TO_MS[run.get("time_unit", "ns")]
    if figure == "GB/s":
        return run["bytes_per_second"] / 1e9 if "bytes_per_second" in run else None
    value = run.get(figure)
    return value if isinstance(value, (int, float)) and not math.isnan(value) else None


def compare(value, operator, limit):
    return {"<": value < limit, "<=": value <= limit, ">": value > limit, ">=": value >= limit}[operator]


def parse_goal(goal):
    """(operator, limit, relative) or None where the goal is not a comparison."""
    match = re.fullmatch(r"(<=|>=|<|>)\s*([\d.]+)(x?)", goal)
    return (match.group(1), float(match.group(2)), match.group(3) == "x") if match else None


def verdict(value, goal, peer_value):
    """("met" | "NOT met" | "not run" | "", goal as printed). A relative goal
    whose peer did not run is neither met nor missed: it was not measured."""
    if not goal:
        return "", "no goal stated"
    parsed = parse_goal(goal)
    if not parsed:
        return "", goal
    operator, limit, relative = parsed
    if relative:
        if peer_value is None or peer_value <= 0:
            return "not run", goal + " of the peer (peer not run)"
        value = value / peer_value
        goal += f" of the peer ({value:.2f}x)"
    return ("met" if compare(value, operator, limit) else "NOT met"), goal


def number(value, unit):
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return "-"
    text = f"{value:,.2f}" if abs(value) < 100 else f"{value:,.0f}"
    return f"{text} {unit}".strip()


def spread_text(run, figure, unit):
    """A median figure with its p99 and worst beside it where the run has them
    ("12.00/13.10/15.20 ms"), any other figure alone."""
    value = figure_of(run, figure)
    if value is None or "median" not in figure:
        return number(value, unit)
    others = [figure_of(run, figure.replace("median", name)) for name in ("p99", "worst")]
    if all(other is None for other in others):
        return number(value, unit)
    return "/".join(number(v, "") for v in [value] + others) + f" {unit}"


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
            rows.append((goal.program, goal.benchmark, goal.figure, "not run", goal_text(goal), goal.peer, ""))
        elif len(matches) <= AGGREGATE_ABOVE or not goal.aggregated:
            rows.extend(row for _, row in matches)
        else:
            rows.append(aggregate(goal, matches))
    return rows


# A goal that holds for many cases (every place and action of the typing
# benchmark) gets one row: the case furthest from the goal, and how many missed.
AGGREGATE_ABOVE = 4


def aggregate(goal, matches):
    higher_is_better = goal.goal.startswith(">")
    measured = [match for match in matches if match[0] is not None]
    value, row = (min if higher_is_better else max)(measured or matches, key=lambda match: match[0] or 0)
    verdicts = [match_row[6] for _, match_row in matches]
    missed = sum(v.startswith("NOT met") for v in verdicts)
    unmeasured = sum(v == NOT_MEASURED for v in verdicts)
    floors = [v for v in verdicts if v.startswith("at floor")]
    parts = []
    if missed:
        parts.append(f"NOT met in {missed} of {len(matches)}")
    if unmeasured:
        parts.append(f"{NOT_MEASURED} in {unmeasured} of {len(matches)}")
    if not parts and floors:
        worst_floor = row[6] if row[6].startswith("at floor") else floors[0]
        parts.append(f"{worst_floor} ({len(floors)} of {len(matches)} at a floor)")
    result = "; ".join(parts) or "met"
    if not goal.goal:
        result = ""
    name = f"{len(matches)} cases, {'lowest' if higher_is_better else 'highest'}: {row[1]}"
    return (row[0], name, row[2], row[3], row[4], row[5], result)


def goal_text(goal):
    return f"{goal.restated.restated} (restated)" if goal.restated else goal.goal


def goal_rows(goal, runs):
    """(value, row) for each run and figure the goal names; a figure the run
    lacks, or one the run says it could not take, is "not measured"."""
    for name, run in runs.items():
        found = re.fullmatch(goal.benchmark, name)
        if not found:
            continue
        literal = goal.figure in ("time", "GB/s") or re.escape(goal.figure) == goal.figure
        figures = [goal.figure] if literal else [key for key in run if re.fullmatch(goal.figure, key)]
        for figure in figures:
            value = figure_of(run, figure)
            peer_value, peer_text = None, goal.peer
            if goal.peer and (goal.peer.startswith("BM_") or "\\" in goal.peer or goal.peer in runs):
                peer_name = found.expand(goal.peer)
                peer_run = runs.get(peer_name)
                peer_figure = goal.peer_figure or figure
                peer_value = figure_of(peer_run, peer_figure)
                label = peer_figure if peer_name == name else peer_name
                peer_text = f"{label}: {spread_text(peer_run, peer_figure, goal.unit)}"
            if value is None or (goal.measured_by and not run.get(goal.measured_by)):
                yield None, (goal.program, name, figure, "-" if value is None else number(value, goal.unit) + " (unusable)",
                             goal_text(goal), peer_text, NOT_MEASURED)
                continue
            result, goal_printed = verdict(value, goal_text(goal).split(" (")[0], peer_value)
            if goal.restated:
                # A relative goal keeps its ratio to the peer in sight.
                ratio = re.search(r"\(([\d.]+x)\)$", goal_printed)
                goal_printed = (f"{goal.restated.restated} (restated, {ratio.group(1)})" if ratio
                                else goal_text(goal))
            if result == "NOT met":
                result = floor_verdict(goal, found, runs, figure, value, peer_value) or result
            yield value, (goal.program, name, figure, spread_text(run, figure, goal.unit), goal_printed, peer_text, result)


def floor_verdict(goal, found, runs, figure, value, peer_value):
    """The verdict of a missed goal beside its floor or reference: "at floor:
    ..." where a floor outside our control misses the goal by itself and ours
    is within the floor's margin of it; else "NOT met (R x ...)" with the ratio
    to the floor or reference; None where neither was measured."""
    goal_now = goal_text(goal).split(" (")[0]
    if goal.floor:
        floor_name = found.expand(goal.floor)
        floor_value = figure_of(runs.get(floor_name), goal.floor_figure or figure)
        label = goal.floor_label or (goal.floor_figure if floor_name == found.group(0) else floor_name)
        if floor_value is not None and floor_value > 0:
            ratio = value / floor_value
            floor_misses = verdict(floor_value, goal_now, peer_value)[0] == "NOT met"
            if floor_misses and ratio <= goal.floor_margin:
                return f"at floor: {label} {number(floor_value, goal.unit)} ({ratio:.2f}x, margin {goal.floor_margin:.2f}x)"
            return f"NOT met ({ratio:.2f}x the floor, {label} {number(floor_value, goal.unit)})"
    if goal.reference:
        reference_name = found.expand(goal.reference)
        reference_value = figure_of(runs.get(reference_name), goal.reference_figure or figure)
        label = goal.reference_label or reference_name
        if reference_value is not None and reference_value > 0:
            return f"NOT met ({value / reference_value:.2f}x {label}, our own code: no floor)"
    return None


def script_rows(results):
    rows = []
    for path in sorted(glob.glob(os.path.join(results, "*.tsv"))):
        script = os.path.basename(path)[: -len(".tsv")]
        with open(path, newline="") as f:
            for fields in csv.reader(f, delimiter="\t"):
                if len(fields) == 6:
                    rows.append((script, *fields))
    return rows


def loads(results):
    """{program or script: (load at its start, load at its end, cores)} from the NAME.load files."""
    found = {}
    for path in sorted(glob.glob(os.path.join(results, "*.load"))):
        name = os.path.basename(path)[: -len(".load")]
        moments, cores = {}, os.cpu_count() or 1
        with open(path) as f:
            for line in f:
                fields = line.split()
                if len(fields) == 3:
                    moments[fields[0]] = float(fields[1])
                    cores = int(fields[2])
        found[name] = (moments.get("start"), moments.get("end"), cores)
    return found


def load_lines(load_of):
    """The lines at the top of the table: was the machine busy (load above
    its number of cores) while the figures were taken, and where."""
    if not load_of:
        return ["Load during the run: not recorded."]
    cores = max(entry[2] for entry in load_of.values())
    values = [v for start, end, _ in load_of.values() for v in (start, end) if v is not None]
    busy = sorted(name for name, (start, end, _) in load_of.items() if max(start or 0, end or 0) > cores)
    values.sort()
    summary = (f"load (1-minute average) at the start and end of each program and script: lowest {values[0]:.1f}, "
               f"median {values[len(values) // 2]:.1f}, highest {values[-1]:.1f}, on {cores} cores")
    if not busy:
        return [f"The machine was QUIET: {summary}."]
    return [f"The machine was BUSY (load above {cores}) during {len(busy)} of {len(load_of)} programs and scripts: "
            f"{summary}.",
            "  Absolute times of those are stretched by the load; ratios from runs interleaved in one process or "
            "script hold better. Busy: " + ", ".join(busy)]


def load_cell(load_of, program):
    start, end, cores = load_of.get(program, (None, None, 0))
    if start is None and end is None:
        return "-"
    text = "/".join("-" if v is None else f"{v:.1f}" for v in (start, end))
    return text + (" busy" if max(start or 0, end or 0) > cores else "")


def restated_notes():
    notes = {goal.restated for goal in GOALS if goal.restated}
    return [f"  Restated goal, {note.goal} -> {note.restated}: {note.why}." for note in sorted(notes, key=str)]


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    results = sys.argv[1]
    load_of = loads(results)
    rows = [row + (load_cell(load_of, row[0]),) for row in google_benchmark_rows(results) + script_rows(results)]
    headers = ("program", "benchmark", "figure", "value", "goal", "peer", "", "load start/end")
    limits = (26, 60, 40, 40, 32, 60, 100, 16)
    widths = [min(limit, max(len(str(row[i])) for row in rows + [headers])) for i, limit in enumerate(limits)]
    print("\nEvery figure beside its goal and its peer (goals from the issues that asked for each benchmark):")
    for line in load_lines(load_of):
        print(line)
    print("  A row is \"at floor\" only within the stated margin of a floor outside our control (a library's or "
          "a peer's own work, the editor's required delays, the language server's answers); a limit that is our "
          "own code is no floor, and a row above it is NOT met with the ratio printed. A figure that could not "
          "be taken is \"not measured\". Figures a/b/c are median/p99/worst.")
    for line in restated_notes():
        print(line)
    for row in [headers] + rows:
        print("  ".join(str(cell)[:width].ljust(width) for cell, width in zip(row, widths)).rstrip())
    met = sum(row[6] == "met" for row in rows)
    missed = sum(row[6].startswith("NOT met") for row in rows)
    floors = sum(row[6].startswith("at floor") for row in rows)
    unmeasured = sum(row[6].startswith(NOT_MEASURED) for row in rows)
    not_run = sum(row[3] == "not run" or row[6] == "not run" for row in rows)
    print(f"\n{met} rows met their goal, {missed} did not, {floors} stopped at a floor outside our control, "
          f"{unmeasured} not measured, {not_run} not run "
          f"(load average at the end {' '.join(open('/proc/loadavg').read().split()[:3])}, {os.cpu_count()} cores)")
    return 0


if __name__ == "__main__":
    sys.exit(main())

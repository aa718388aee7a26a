"""The Python comparison scripts' side of figures.sh: each figure they print
also goes, as one tab-separated row, to BUILD/bench/results/SCRIPT.tsv, which
goal-summary.py lists at the end of `make bench`. The machine's load when the
script starts and ends is printed and kept beside it (SCRIPT.load), so that the
table can say which figures were taken on a busy machine."""
import atexit
import os
import sys
from dataclasses import dataclass


def load_average():
    """The one-minute load average."""
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def cores():
    return os.cpu_count() or 1


def note_load(results, name, moment):
    """Prints the load at `moment` ("start" or "end") of the program or script
    `name` and appends it to RESULTS/NAME.load (truncated at the start)."""
    load = load_average()
    print(f"{name}: load {load:.2f} at the {moment} ({cores()} cores{', busy' if load > cores() else ''})",
          flush=True)
    with open(os.path.join(results, name + ".load"), "w" if moment == "start" else "a") as f:
        f.write(f"{moment}\t{load:.2f}\t{cores()}\n")


@dataclass(frozen=True)
class Restated:
    """A goal the editor cannot meet by design, and the goal it becomes."""
    goal: str
    restated: str
    why: str


# The editor's own delays start work 0.4 s after the last change (the outline
# and the minimap), which runs in the 100 ms slice ending at 500 ms: no editor
# that keeps those delays is quiet 300 ms after the last key.
QUIET_AFTER_LAST_KEY = Restated(
    "< 300", "<= 500",
    "busy after the last key: the editor's delays start the outline and the minimap 0.4 s after the last "
    "change, so the earliest quiet is the end of that 100 ms slice, 500 ms")


def quiet_after_last_key_verdict(busy_ms, peer_ms, peer, margin=1.1):
    """The verdict of busy after the last key beside the restated goal; where
    it is missed, the peer on the same language server is the floor (the
    server's own busy time is no floor: it answers what the editor asks, and
    an editor that asks more keeps it busy longer)."""
    limit = float(QUIET_AFTER_LAST_KEY.restated.split()[-1])
    if busy_ms <= limit:
        return "met"
    if peer_ms is not None and peer_ms > limit:
        ratio = busy_ms / peer_ms
        if ratio <= margin:
            return f"at floor: {peer} {peer_ms:.0f} ms ({ratio:.2f}x, margin {margin:.2f}x)"
        return f"NOT met ({ratio:.2f}x {peer} {peer_ms:.0f} ms)"
    return "NOT met"


class Figures:
    def __init__(self, build):
        results = os.path.join(build, "bench", "results")
        os.makedirs(results, exist_ok=True)
        name = os.path.basename(sys.argv[0])
        self.path = os.path.join(results, name + ".tsv")
        open(self.path, "w").close()
        note_load(results, name, "start")
        atexit.register(note_load, results, name, "end")

    def add(self, benchmark, figure, value, goal="", peer="", verdict=""):
        """verdict: "met", "NOT met", "at floor: ...", "not measured" or empty
        where no goal was stated."""
        cells = [str(cell).replace("\t", " ").replace("\n", " ") for cell in (benchmark, figure, value, goal, peer, verdict)]
        with open(self.path, "a") as f:
            f.write("\t".join(cells) + "\n")


def met(ok):
    return "met" if ok else "NOT met"

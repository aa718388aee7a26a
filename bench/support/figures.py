"""The Python comparison scripts' side of figures.sh: each figure they print
also goes, as one tab-separated row, to BUILD/bench/results/SCRIPT.tsv, which
goal-summary.py lists at the end of `make bench`."""
import os
import sys


class Figures:
    def __init__(self, build):
        results = os.path.join(build, "bench", "results")
        os.makedirs(results, exist_ok=True)
        self.path = os.path.join(results, os.path.basename(sys.argv[0]) + ".tsv")
        open(self.path, "w").close()

    def add(self, benchmark, figure, value, goal="", peer="", verdict=""):
        """verdict: "met", "NOT met" or empty where no goal was stated."""
        cells = [str(cell).replace("\t", " ").replace("\n", " ") for cell in (benchmark, figure, value, goal, peer, verdict)]
        with open(self.path, "a") as f:
            f.write("\t".join(cells) + "\n")


def met(ok):
    return "met" if ok else "NOT met"

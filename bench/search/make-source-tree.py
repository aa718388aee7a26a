#!/usr/bin/env python3
"""Writes a tree of source-like files for the find-in-files comparison.

make-source-tree.py FOLDER [MEGABYTES]   (default 1024)

Files of about 64 KiB in folders of 100, a ".gitignore" that hides a quarter of
them ("generated/" folders and "*.gen.c" files), and a rare needle in a few files,
so that every tool reads everything and prints almost nothing. The same arguments
always give the same tree.
"""
import os
import random
import sys

LINES = [
    "static int compute_total(const struct item *items, size_t count)",
    "{",
    "    int total = 0; /* running sum of the item weights */",
    "    for (size_t i = 0; i < count; ++i)",
    "        total += items[i].weight * FACTOR;",
    "    if (total > LIMIT && !(flags & FLAG_QUIET))",
    "        log_message(\"total %d above limit\", total);",
    "    return total;",
    "}",
    "",
    "#define FACTOR 3",
    "typedef struct item { int weight; const char *name; } item_t;",
]


def main():
    root = sys.argv[1]
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 1024
    file_size = 64 * 1024
    count = megabytes * 1024 * 1024 // file_size
    rng = random.Random(42)
    os.makedirs(root, exist_ok=True)
    with open(os.path.join(root, ".gitignore"), "w") as f:
        f.write("generated/\n*.gen.c\n")
    for n in range(count):
        folder = os.path.join(root, "module%03d" % (n // 400), "part%02d" % (n // 100 % 4))
        kind = n % 4
        if kind == 1:
            folder = os.path.join(folder, "generated")
        os.makedirs(folder, exist_ok=True)
        name = "file%05d%s" % (n, ".gen.c" if kind == 2 else ".c")
        out = []
        size = 0
        while size < file_size:
            line = rng.choice(LINES)
            out.append(line)
            size += len(line) + 1
        if n % 997 == 0:
            out.insert(len(out) // 2, "    needle_in_haystack_%d(); /* Needle_In_Haystack */" % n)
        with open(os.path.join(folder, name), "w") as f:
            f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()

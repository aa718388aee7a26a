#!/usr/bin/env python3
"""Writes a tree of mixed files for the find-in-files comparison.

make-source-tree.py FOLDER [MEGABYTES]   (default 1024)

Files of about 64 KiB in folders of 100: C, headers, Python, Markdown, JSON,
device trees (".dts", which the shared MIME table calls audio), SVG drawings,
makefiles without an extension, UTF-8 prose with Chinese text, and binary
files (object files and blobs with NUL bytes) that every tool passes over. A
".gitignore" hides a quarter of them ("generated/" folders and "*.gen.c"
files), and a rare needle sits in a few files of every text kind, so that every
tool reads everything and prints almost nothing. The same arguments always
give the same tree.
"""
import os
import random
import sys

C_LINES = [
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
PY_LINES = [
    "def compute_total(items, factor=3):",
    "    \"\"\"Sum of the weights, scaled.\"\"\"",
    "    return sum(item.weight for item in items) * factor",
    "",
    "class Item:",
    "    def __init__(self, weight, name):",
    "        self.weight, self.name = weight, name",
]
MD_LINES = [
    "# Weights",
    "",
    "The *total* is the sum of the item weights, scaled by the factor.",
    "- one item per line",
    "- names are `strings`",
    "",
]
JSON_LINES = ['  {"name": "item", "weight": 3, "tags": ["a", "b"]},']
DTS_LINES = [
    "/ {",
    "\tcompatible = \"vendor,board\";",
    "\tserial@10000 { reg = <0x10000 0x100>; status = \"okay\"; };",
    "};",
]
SVG_LINES = ['  <rect x="10" y="20" width="30" height="40" fill="#336699"/>']
MAKE_LINES = ["all: build", "\t$(CC) $(CFLAGS) -o $@ $^", "clean:", "\trm -f *.o"]
PROSE_LINES = [
    "權重的總和乘上係數，就是總數。",
    "每一行一個項目，名稱是字串。",
    "The total is the sum of the weights — scaled, naïvely, by the factor.",
]

# extension, lines, comment that carries the needle
KINDS = [
    (".c", C_LINES, "    needle_in_haystack_%d(); /* Needle_In_Haystack */"),
    (".h", C_LINES, "#define needle_in_haystack_%d 1 /* Needle_In_Haystack */"),
    (".py", PY_LINES, "    needle_in_haystack_%d()  # Needle_In_Haystack"),
    (".md", MD_LINES, "Look for needle_in_haystack_%d here (Needle_In_Haystack)."),
    (".json", JSON_LINES, '  {"name": "needle_in_haystack_%d", "note": "Needle_In_Haystack"},'),
    (".dts", DTS_LINES, "\tneedle_in_haystack_%d = <1>; /* Needle_In_Haystack */"),
    (".svg", SVG_LINES, "  <!-- needle_in_haystack_%d Needle_In_Haystack -->"),
    ("", MAKE_LINES, "# needle_in_haystack_%d Needle_In_Haystack"),
    (".txt", PROSE_LINES, "針 needle_in_haystack_%d 在草堆裡 Needle_In_Haystack"),
]


def text_file(rng, lines, needle, n, size):
    out = []
    total = 0
    while total < size:
        line = rng.choice(lines)
        out.append(line)
        total += len(line.encode()) + 1
    if n % 997 == 0:
        out.insert(len(out) // 2, needle % n)
    return ("\n".join(out) + "\n").encode()


def binary_file(rng, size):
    # Mostly text-looking bytes with NULs in them, as object files have; a
    # needle inside must not be found by anyone.
    data = bytearray(rng.getrandbits(8) for _ in range(4096))
    data[100:118] = b"needle_in_haystack"
    return bytes(data) * (size // 4096)


def main():
    root = sys.argv[1]
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 1024
    file_size = 64 * 1024
    count = megabytes * 1024 * 1024 // file_size
    rng = random.Random(42)
    os.makedirs(root, exist_ok=True)
    with open(os.path.join(root, ".gitignore"), "w") as f:
        f.write("generated/\n*.gen.c\n")
    binary_block = binary_file(rng, file_size)
    for n in range(count):
        folder = os.path.join(root, "module%03d" % (n // 400), "part%02d" % (n // 100 % 4))
        if n % 4 == 1:
            folder = os.path.join(folder, "generated")
        os.makedirs(folder, exist_ok=True)
        if n % 23 == 5:
            name, data = "blob%05d%s" % (n, ".o" if n % 2 else ".bin"), binary_block
        else:
            extension, lines, needle = KINDS[n % len(KINDS)]
            if extension == ".c" and n % 4 == 2:
                extension = ".gen.c"
            name = ("file%05d%s" % (n, extension)) if extension else "Makefile%05d" % n
            data = text_file(rng, lines, needle, n, file_size)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

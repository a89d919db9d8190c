#!/usr/bin/env python3
"""Keeps the folders layered: a file includes only its own folder and the folders below it.

Usage: check_layers.py [--graph] [ROOT]

Reads the quoted #include lines of every C and C++ file in the layer folders under ROOT (default:
the tree this script sits in). Exits 1, naming each file and line, when an include reaches a higher
layer or a folder that is not a layer, or when a core file includes a Qt header; 0 otherwise.
--graph prints the include counts between folders instead of checking.
"""

import re
import sys
from collections import Counter
from pathlib import Path

# The one place the order is written: lowest first. The first CORE_LAYERS build without Qt.
LAYERS = ["containers", "base", "net", "irc", "config",
          "resources", "platform", "client", "ui", "app"]
CORE_LAYERS = 5

SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cpp"}
QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ANGLED = re.compile(r'^\s*#\s*include\s*<(Q[A-Za-z]*|Qt[A-Za-z]*/[^>]*)>')


def sources(root):
    for layer in LAYERS:
        folder = root / layer
        if folder.is_dir():
            for path in sorted(folder.rglob("*")):
                if path.suffix in SOURCE_SUFFIXES and path.is_file():
                    yield layer, path


def includes(path):
    """(line number, quoted target, angled Qt target) of each #include line."""
    text = path.read_text(encoding="utf-8", errors="replace")
    for number, line in enumerate(text.splitlines(), 1):
        quoted = QUOTED.match(line)
        angled = ANGLED.match(line)
        if quoted or angled:
            yield number, quoted.group(1) if quoted else None, angled.group(1) if angled else None


def target_folder(target):
    """The folder an include names, or None for a file beside the includer."""
    return target.split("/", 1)[0] if "/" in target else None


def faults(root):
    rank = {layer: i for i, layer in enumerate(LAYERS)}
    for layer, path in sources(root):
        where = path.relative_to(root)
        for number, quoted, qt in includes(path):
            if qt is not None and rank[layer] < CORE_LAYERS:
                yield f"{where}:{number}: the core ({layer}/) includes Qt's <{qt}>"
            folder = target_folder(quoted) if quoted else None
            if folder is None:
                continue
            if folder not in rank:
                yield f"{where}:{number}: \"{quoted}\" is not in a layer folder"
            elif rank[folder] > rank[layer]:
                yield f"{where}:{number}: {layer}/ includes \"{quoted}\" of the higher {folder}/"


def graph(root):
    edges = Counter()
    for layer, path in sources(root):
        for _, quoted, _ in includes(path):
            folder = target_folder(quoted) if quoted else None
            if folder is not None and folder != layer:
                edges[layer, folder] += 1
    for layer in reversed(LAYERS):
        out = [f"{folder} {edges[layer, folder]}" for folder in reversed(LAYERS)
               if edges[layer, folder]]
        out += [f"{folder} {n}" for (src, folder), n in sorted(edges.items())
                if src == layer and folder not in LAYERS]
        if (root / layer).is_dir():
            print(f"{layer + '/':12} -> {', '.join(out) if out else '(nothing)'}")


def main(argv):
    show_graph = "--graph" in argv
    rest = [a for a in argv if a != "--graph"]
    root = Path(rest[0]) if rest else Path(__file__).resolve().parent.parent
    if show_graph:
        graph(root)
        return 0
    found = list(faults(root))
    for fault in found:
        print(fault, file=sys.stderr)
    if found:
        print(f"layers: {len(found)} include(s) against the order {' < '.join(LAYERS)}",
              file=sys.stderr)
        return 1
    print(f"layers: every include follows {' < '.join(LAYERS)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

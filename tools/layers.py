#!/usr/bin/env python3
"""The include graph between the engine's folders, checked against their layering.

  tools/layers.py [--graph] [--root DIR]

Every engine folder is a layer that may include only the folders below it (LAYERS, read
transitively). The check prints each arrow that runs up or sideways with the lines that draw it,
and fails unless the arrow is one of those still left to remove (LEFT, which only shrinks). An
entry of LEFT that no longer occurs is reported, so it can be struck. It also fails on a source
that its folder's CMakeLists.txt does not list (the folders list their sources; nothing globs
them). --graph prints every folder->folder arrow with its count of include lines.
"""

import argparse
import os
import re
import sys
from collections import defaultdict

# Each folder and the folders directly below it; a folder may include anything reachable below.
LAYERS = {
    "base": [],
    "events": ["base"],
    "platform": ["events"],
    "renderer": ["platform"],
    "audio": ["platform"],
    "network": ["base"],
    "2d": ["renderer"],
    "actions": ["2d"],
    "3d": ["actions"],
    "physics": ["3d"],
    "ui": ["2d"],
    "spine": ["2d"],
    "builder": ["extension", "audio"],
    "experimental": ["2d"],
    "particle3d": ["3d"],
    "physics3d": ["3d"],
    "navmesh": ["3d"],
    "studio": ["ui", "spine", "audio", "actions"],
    "extension": ["ui", "network", "actions"],
    "app": ["actions"],
}

# Arrows against the layering that are still to be removed: (from, to).
LEFT = set()

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]engine/([A-Za-z0-9_]+)/')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")


def below(folder, seen=None):
    """Every folder reachable under `folder`."""
    seen = set() if seen is None else seen
    for lower in LAYERS.get(folder, []):
        if lower not in seen:
            seen.add(lower)
            below(lower, seen)
    return seen


def arrows(root):
    """{(from, to): [(path, line number), ...]} for every include between two engine folders."""
    found = defaultdict(list)
    engine = os.path.join(root, "engine")
    for folder in sorted(os.listdir(engine)):
        top = os.path.join(engine, folder)
        if not os.path.isdir(top):
            continue  # the umbrella header sits above every layer
        for directory, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if match and match.group(1) != folder:
                            found[(folder, match.group(1))].append((os.path.relpath(path, root), number))
    return found


def unlisted_sources(root):
    """Every engine .cpp that the CMakeLists.txt of the nearest folder above it does not name."""
    missing = []
    engine = os.path.join(root, "engine")
    for directory, _, files in os.walk(engine):
        for name in sorted(files):
            if not name.endswith(".cpp"):
                continue
            path = os.path.join(directory, name)
            owner = directory
            while owner != engine and not os.path.exists(os.path.join(owner, "CMakeLists.txt")):
                owner = os.path.dirname(owner)
            with open(os.path.join(owner, "CMakeLists.txt"), encoding="utf-8") as listing:
                names = set(re.findall(r"[^\s()]+", listing.read()))
            if os.path.relpath(path, owner) not in names:
                missing.append((os.path.relpath(path, root), os.path.relpath(owner, root)))
    return missing


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--graph", action="store_true", help="print every folder->folder arrow")
    args = parser.parse_args()

    found = arrows(args.root)
    if args.graph:
        for (src, dst), lines in sorted(found.items()):
            mark = "" if dst in below(src) else ("  (left)" if (src, dst) in LEFT else "  (against the layers)")
            print(f"{src} -> {dst}: {len(lines)}{mark}")
        return 0

    failed = False
    unknown = sorted({src for src, _ in found} - set(LAYERS))
    for folder in unknown:
        print(f"engine/{folder} has no place in the layers: add it to LAYERS in tools/layers.py")
        failed = True
    for (src, dst), lines in sorted(found.items()):
        if src not in LAYERS or dst in below(src):
            continue
        if (src, dst) in LEFT:
            continue
        failed = True
        print(f"engine/{src} may not include engine/{dst} (it is not below it):")
        for path, number in lines:
            print(f"  {path}:{number}")
    for path, owner in unlisted_sources(args.root):
        print(f"{path} is built by no library: list it in {owner}/CMakeLists.txt")
        failed = True
    for src, dst in sorted(LEFT - set(found)):
        print(f"note: {src} -> {dst} no longer occurs: strike it from LEFT in tools/layers.py")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

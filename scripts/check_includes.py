#!/usr/bin/env python3
"""Checks that the engine's folders include each other only downwards.

Two graphs are checked, built from the #include "..." lines of the engine's sources (tests, tools,
benchmarks and samples may include anything and are not read):
- folders: every folder is a node of its own (render/d3d9 apart from render); no circle.
- top-level folders: a subfolder belongs to its top folder. The order of the folder table in
  docs/architecture.md is the include order: a top folder may include only folders listed before
  it, so there is no circle and the table stays true. The public headers in include/ form the node
  "interface", which includes nothing of the engine.
A back end's folder may include only what it is given to reach the engine through (BACK_ENDS):
its front end's headers, the operating-system layer and the public interface. A plain library
(PLAIN) has no engine dependency: it includes the public interface only.
Prints both graphs with --graph; exits 1 and names the offending includes otherwise.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ARCHITECTURE = "docs/architecture.md"
NOT_ENGINE = {"tests", "tools", "benchmarks", "samples", "scripts", "cmake", "docs", "build"}
BACK_ENDS = {
    "render/d3d9": {"render", "os", "interface"},
    "render/gl": {"render", "os", "interface"},
    "sound/brix": {"sound", "os", "interface"},
}
PLAIN = {"shadertool"}  # the shading-language translator, linked by the shader cache and orvel-shaderc
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
TABLE_ROW = re.compile(r"^\|\s*`([a-z_]+)/")
SOURCES = (".cpp", ".h", ".c")


def top_of(path):
    top = path.split("/", 1)[0]
    return "interface" if top == "include" else top


def folder_of(path):
    return "interface" if path.startswith("include/") else os.path.dirname(path)


def layer_order():
    """The top folders in the order of the architecture document's folder table."""
    order = []
    for line in open(os.path.join(ROOT, ARCHITECTURE), encoding="utf-8"):
        match = TABLE_ROW.match(line)
        if match:
            top = top_of(match.group(1) + "/")
            if top not in order:
                order.append(top)
    return order


def engine_sources():
    for top in sorted(os.listdir(ROOT)):
        if top.startswith(".") or top in NOT_ENGINE or not os.path.isdir(os.path.join(ROOT, top)):
            continue
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in sorted(files):
                if name.endswith(SOURCES):
                    yield os.path.relpath(os.path.join(folder, name), ROOT)


def resolve(source, included):
    """The included file's path from the root: root-relative, else beside the source."""
    for candidate in (os.path.join("include", included), included, os.path.join(os.path.dirname(source), included)):
        candidate = os.path.normpath(candidate)
        if os.path.exists(os.path.join(ROOT, candidate)):
            return candidate
    return None


def graphs():
    folders, tops = {}, {}
    for path in engine_sources():
        text = open(os.path.join(ROOT, path), encoding="latin-1").read()
        for name in INCLUDE.findall(text):
            included = resolve(path, name)
            if not included:
                continue
            line = f"{path} -> {included}"
            source, target = folder_of(path), folder_of(included)
            if source != target:
                folders.setdefault(source, {}).setdefault(target, []).append(line)
            source, target = top_of(path), top_of(included)
            if source != target:
                tops.setdefault(source, {}).setdefault(target, []).append(line)
    return folders, tops


def find_cycle(edges):
    state, stack = {}, []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for target in sorted(edges.get(node, {})):
            if state.get(target) == 1:
                return stack[stack.index(target):] + [target]
            if target not in state:
                cycle = visit(target)
                if cycle:
                    return cycle
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(edges):
        if node not in state:
            cycle = visit(node)
            if cycle:
                return cycle
    return None


def fail(message, lines):
    print("check_includes: " + message, file=sys.stderr)
    for line in lines:
        print("  " + line, file=sys.stderr)
    return 1


def check(folders, tops, order):
    if "interface" in tops:
        return fail("the public headers include engine headers:",
                    [line for lines in tops["interface"].values() for line in lines])
    for back_end, allowed in sorted(BACK_ENDS.items()):
        beyond = [line for target, lines in folders.get(back_end, {}).items() if target not in allowed for line in lines]
        if beyond:
            return fail(f"the back end {back_end} reaches past its host record into:", beyond)
    for plain in sorted(PLAIN):
        beyond = [line for target, lines in tops.get(plain, {}).items() if target != "interface" for line in lines]
        if beyond:
            return fail(f"the plain library {plain} includes engine headers:", beyond)
    cycle = find_cycle(folders)
    if cycle:
        return fail("folders include each other in a circle: " + " -> ".join(cycle),
                    [folders[a][b][0] for a, b in zip(cycle, cycle[1:])])
    unlisted = sorted(({top for top in tops} | {t for targets in tops.values() for t in targets}) - set(order))
    if unlisted:
        return fail(f"top-level folders missing from the folder table of {ARCHITECTURE}:", unlisted)
    upward = []
    for source, targets in sorted(tops.items()):
        for target, lines in sorted(targets.items()):
            if order.index(target) > order.index(source):
                upward.append(f"{source} includes {target}, listed after it: {lines[0]}")
    if upward:
        return fail(f"top-level folders include folders above them in {ARCHITECTURE}:", upward)
    cycle = find_cycle(tops)
    if cycle:
        return fail("top-level folders include each other in a circle: " + " -> ".join(cycle),
                    [tops[a][b][0] for a, b in zip(cycle, cycle[1:])])
    return 0


def main():
    folders, tops = graphs()
    order = layer_order()
    if "--graph" in sys.argv:
        print("top-level folders, in the include order:")
        for top in order:
            print(f"  {top} -> {', '.join(sorted(tops.get(top, {}))) or '(nothing)'}")
        print("folders:")
        for source in sorted(folders):
            print(f"  {source} -> {', '.join(sorted(folders[source]))}")
    if check(folders, tops, order):
        return 1
    print("check_includes: every folder includes only folders below it; no circles")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Fails when the engine's folders include each other in a circle.

Every folder of engine sources is a node of its own (a subfolder too, so core/base is not core);
the public headers a game compiles against (core/orvel.h and what it includes) form the node
"interface", which may include nothing else. An edge A -> B means a file in A includes a header
of B. Prints the graph with --graph; exits 1 and names the circle when there is one.
A back end's folder may include only what it is given to reach the engine through (BACK_ENDS):
its front end's headers, the operating-system layer and the public interface.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ENGINE = ["core", "filesystem", "data", "resources", "render", "input", "platform", "shadertool", "sound",
          "services", "modules"]
BACK_ENDS = {
    "render/d3d9": {"render", "shadertool", "platform/os", "interface"},
    "sound/brix": {"sound", "platform/os", "interface"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def public_headers():
    found, todo = set(), ["core/orvel.h"]
    while todo:
        header = todo.pop()
        if header in found or not os.path.exists(os.path.join(ROOT, header)):
            continue
        found.add(header)
        text = open(os.path.join(ROOT, header), encoding="latin-1").read()
        for name in INCLUDE.findall(text):
            todo.append(name if "/" in name else os.path.join(os.path.dirname(header), name))
    return found


def node_of(path, interface):
    return "interface" if path in interface else os.path.dirname(path)


def graph():
    interface = public_headers()
    edges = {}
    for top in ENGINE:
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in files:
                if not name.endswith((".cpp", ".h", ".c")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), ROOT)
                source = node_of(path, interface)
                text = open(os.path.join(ROOT, path), encoding="latin-1").read()
                for included in INCLUDE.findall(text):
                    if "/" not in included:
                        included = os.path.join(os.path.dirname(path), included)
                    if not os.path.exists(os.path.join(ROOT, included)):
                        continue
                    target = node_of(included, interface)
                    if target != source:
                        edges.setdefault(source, {}).setdefault(target, []).append(f"{path} -> {included}")
    return edges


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


def main():
    edges = graph()
    if "--graph" in sys.argv:
        for source in sorted(edges):
            print(f"{source} -> {', '.join(sorted(edges[source]))}")
    if "interface" in edges:
        print("check_includes: the public headers include engine headers:", file=sys.stderr)
        for targets in edges["interface"].values():
            for line in targets:
                print("  " + line, file=sys.stderr)
        return 1
    for back_end, allowed in sorted(BACK_ENDS.items()):
        beyond = {target: lines for target, lines in edges.get(back_end, {}).items() if target not in allowed}
        if beyond:
            print(f"check_includes: the back end {back_end} reaches past its host record into:", file=sys.stderr)
            for lines in beyond.values():
                for line in lines:
                    print("  " + line, file=sys.stderr)
            return 1
    cycle = find_cycle(edges)
    if cycle:
        print("check_includes: folders include each other in a circle: " + " -> ".join(cycle), file=sys.stderr)
        for a, b in zip(cycle, cycle[1:]):
            print(f"  {edges[a][b][0]}", file=sys.stderr)
        return 1
    print("check_includes: no include circles between folders")
    return 0


if __name__ == "__main__":
    sys.exit(main())

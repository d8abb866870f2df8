#!/usr/bin/env python3
"""Fails when pellum.dll imports from steam_api.dll a name the Steam adapter does not declare
(modules/pellum/steam_flat.h, declarations marked STEAM_FLAT), or imports nothing from it.

  check_steam_imports.py --objdump OBJDUMP --library pellum.dll --adapter steam_flat.h
"""
import argparse
import re
import subprocess
import sys


def imports_from(objdump, library, dll):
    text = subprocess.run([objdump, "-p", library], stdout=subprocess.PIPE, check=True).stdout.decode("utf-8", "replace")
    names, inside = [], False
    for line in text.splitlines():
        if line.strip().startswith("DLL Name:"):
            inside = line.split(":", 1)[1].strip().lower() == dll
            continue
        if inside:
            found = re.match(r"\s+[0-9a-fA-F]+\s+(?:[0-9a-fA-F]+\s+)?(\w+)\s*$", line)
            if found and not found.group(1).lower().startswith("vma"):
                names.append(found.group(1))
    return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--library", required=True)
    parser.add_argument("--adapter", required=True)
    args = parser.parse_args()
    declared = set(re.findall(r"STEAM_FLAT[^;]*?\b(Steam(?:API|Internal)_\w+)\s*\(", open(args.adapter).read()))
    imported = imports_from(args.objdump, args.library, "steam_api.dll")
    outside = sorted(set(imported) - declared)
    print("check_steam_imports: %d names imported from steam_api.dll, %d declared" % (len(imported), len(declared)))
    if not imported:
        print("check_steam_imports: nothing imported from steam_api.dll")
        return 1
    if outside:
        print("check_steam_imports: imported outside the adapter: " + ", ".join(outside))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""Writes a generated page of docs/, or with --check fails when the page is not what would be written."""
import os
import sys


def write_or_check(tool, root, doc, text, problems, up_to_date):
    """Prints the problems; with --check in the arguments exits 1 when the page differs or a problem
    was found, else writes the page. Returns the exit code."""
    for problem in problems:
        print(f"{tool}: {problem}", file=sys.stderr)
    path = os.path.join(root, doc)
    if "--check" in sys.argv:
        current = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
        if current != text:
            print(f"{tool}: {doc} is out of date; run scripts/{tool}.py", file=sys.stderr)
            return 1
        if problems:
            return 1
        print(f"{tool}: {up_to_date}")
        return 0
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)
    return 1 if problems else 0

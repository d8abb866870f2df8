#!/usr/bin/env python3
"""The sample's high-score table across runs: the runtime runs the sample twice from one folder
with one user folder, and the second run must list one more kept score than the first (the local
leaderboards wrote the first run's score and read it back).

  run_scores.py --runtime EXE --library LIB --library-name prog.dll --sample-dir DIR [--] [wrapper...]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runtime", required=True)
    parser.add_argument("--library", required=True)
    parser.add_argument("--library-name", required=True)
    parser.add_argument("--sample-dir", required=True)
    parser.add_argument("wrapper", nargs="*")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="orvel-scores-")
    runtime = os.path.join(work, os.path.basename(args.runtime))
    shutil.copy2(args.runtime, runtime)
    shutil.copy2(args.library, os.path.join(work, args.library_name))
    for name in ("prog.xml", "sprite.png", "leaderboards/leaderboards.xml"):
        os.makedirs(os.path.dirname(os.path.join(work, name)), exist_ok=True)
        shutil.copy2(os.path.join(args.sample_dir, name), os.path.join(work, name))
    environment = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "user-data"))
    kept = []
    for run in (1, 2):
        result = subprocess.run(args.wrapper + [runtime, "-unattended", "-headless", "frames=%d" % (2 + run)], cwd=work,
                                env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        output = result.stdout.decode("utf-8", "replace")
        found = re.search(r"hello: (\d+) high scores kept", output)
        if result.returncode != 0 or not found or "hello: shutdown" not in output:
            print(output)
            print("run_scores: run %d failed (exit code %d)" % (run, result.returncode))
            return 1
        kept.append(int(found.group(1)))
        if run == 2 and int(found.group(1)) <= 100 and args.library_name.endswith(".dll") and "frames (" not in output:
            print(output)
            print("run_scores: the 32-bit run lists no entries")
            return 1
    if kept[1] != min(kept[0] + 1, 100):
        print("run_scores: kept %d scores, then %d" % tuple(kept))
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("run_scores: kept %d scores, then %d" % tuple(kept))
    return 0


if __name__ == "__main__":
    sys.exit(main())

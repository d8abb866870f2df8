#!/usr/bin/env python3
"""Runs the showcase (samples/showcase) in the native headless runtime of this build, under its
sanitizers, built against an SDK installed from this build alone.

  run_headless.py --build-dir DIR --source-root ROOT --c-compiler CC --flags "FLAGS" [--frames N]

The build is installed into a temporary prefix (cmake --install: the headless runtime and the
tools, built with the sanitizers), the sample is configured against it with only that prefix on
CMAKE_PREFIX_PATH and compiled with the same sanitizer flags, and the staged game runs twice with
a fresh HOME: the autopilot's game for N frames, then the attract mode. Both must end with exit
code 0, log no ERROR and no sanitizer report, and the second must find the settings and the game
the first kept in the simulated cloud.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

REPORTS = re.compile(r"^ERROR:|AddressSanitizer|LeakSanitizer|ThreadSanitizer|runtime error:", re.MULTILINE)


def run(command, cwd, failures, what, env=None, timeout=600):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                            timeout=timeout)
    output = result.stdout.decode("utf-8", "replace")
    if result.returncode != 0:
        failures.append("%s: exit code %d\n%s" % (what, result.returncode, output[-4000:]))
    return output


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-root", required=True)
    parser.add_argument("--c-compiler", required=True)
    parser.add_argument("--flags", required=True)
    parser.add_argument("--frames", type=int, default=300)
    args = parser.parse_args()
    failures = []
    work = tempfile.mkdtemp(prefix="orvel-showcase-native-")
    sdk, game, home = (os.path.join(work, name) for name in ("sdk", "starfall", "home"))
    os.makedirs(home)
    run(["cmake", "--install", args.build_dir, "--prefix", sdk], work, failures, "install")
    shutil.copytree(os.path.join(args.source_root, "samples", "showcase"), game)
    build = os.path.join(game, "build")
    if not failures:
        run(["cmake", "-S", game, "-B", build, "-DCMAKE_PREFIX_PATH=" + sdk, "-DCMAKE_C_COMPILER=" + args.c_compiler,
             "-DCMAKE_C_FLAGS=" + args.flags, "-DCMAKE_SHARED_LINKER_FLAGS=" + args.flags, "-DCMAKE_BUILD_TYPE=Debug"],
            game, failures, "configure")
    if not failures:
        run(["cmake", "--build", build], game, failures, "build")
    if not failures:
        stage = os.path.join(build, "stage")
        env = dict(os.environ, HOME=home)
        env.pop("XDG_DATA_HOME", None)
        runs = ((["autoplay", "music=35"], [r"showcase: screen 'play'", r"showcase: game saved in the cloud"]),
                ([], [r"showcase: screen 'attract'", r"showcase: settings from the cloud: music 35%",
                      r"showcase: a saved game waits in the cloud"]))
        for number, (words, expected) in enumerate(runs, 1):
            what = "run %d (%s)" % (number, " ".join(words) or "attract mode")
            output = run(["./orvel_headless", "-unattended", "-frames", str(args.frames)] + words, stage, failures,
                         what, env)
            for report in REPORTS.finditer(output):
                line = output[report.start():output.find("\n", report.start())]
                failures.append("%s reported: %s" % (what, line))
            for pattern in expected + [r"showcase: 7 enemy groups in 4 waves", r"showcase: shut down after"]:
                if not re.search(pattern, output):
                    failures.append("%s: no line matching %r in:\n%s" % (what, pattern, output[-3000:]))
    for failure in failures:
        print("run_headless: " + failure)
    if failures:
        print("run_headless: the build and its runs are kept in " + work)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("run_headless: the showcase ran %d frames twice in the headless runtime with no report" % args.frames)
    return 0


if __name__ == "__main__":
    sys.exit(main())

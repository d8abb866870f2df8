#!/usr/bin/env python3
"""Runs the showcase (samples/showcase) in the native headless runtime of this build, under its
sanitizers, built against an SDK installed from this build alone.

  run_headless.py --build-dir DIR --source-root ROOT --c-compiler CC --flags "FLAGS" [--frames N]

The build is installed into a temporary prefix (cmake --install: the headless runtime and the
tools, built with the sanitizers), the sample is configured against it with only that prefix on
CMAKE_PREFIX_PATH and compiled with the same sanitizer flags, and the staged game runs four times
with a fresh HOME, each run replaying a recorded session whose frames have fixed steps of 16 ms
(the game's time runs the same however fast the machine is): N frames without input with the
words "autoplay music=35" (the autopilot's game), the same without words (the attract mode), a
session that plays with the pad, the keyboard and the mouse (controls_session), and one in which
a game started at wave 3 with one life is lost (game_over_session). Each must end with exit code 0
and log no ERROR and no sanitizer report; the second must find the settings and the game the
first kept in the simulated cloud, the third must end where those controls took the ship, the
fourth on the game-over screen. The HLSL code that orvel-shaderc made for the game's shaders at
build time must pass glslang's HLSL front end (the textured shader cannot be compiled under Wine).
"""
import argparse
import os
import re
import shutil
import sys
import tempfile

from showcase_runs import run, write_session

REPORTS = re.compile(r"^ERROR:|AddressSanitizer|LeakSanitizer|ThreadSanitizer|runtime error:", re.MULTILINE)


def idle_session(path, frames):
    """A recorded session of frames steps of 16 ms without input: the game's time runs the same
    however fast the machine is."""
    write_session(path, frames)


def controls_session(path):
    """A recorded session (frames of 16 ms) that plays with each control: the pad's Start starts a
    game, its stick held right with A held moves the ship right firing, P pauses and resumes, the
    mouse moves to x 200 and fires with its left button, then the Left arrow is held for ten frames.
    A key event sets its key's state itself: held controls without events are states only.
    Gamepad codes: 800 + control (Start 20, A 26, left stick X 4); the mouse's x is code 504 and
    its left button 510."""
    frames = {10: ["event 8 820 1 0 0 0 0 0 0"], 11: ["event 9 820 1 0 0 0 0 0 0"],
              20: ["key 826 3", "analog 804 1"], 80: ["key 826 0", "analog 804 0"],
              90: ["event 8 80 1 0 0 0 0 0 0"], 91: ["event 9 80 1 0 0 0 0 0 0"],
              100: ["event 8 80 1 0 0 0 0 0 0"], 101: ["event 9 80 1 0 0 0 0 0 0"],
              110: ["analog 504 200", "key 504 200", "event 2 0 200 300 0 400 300 2 0"],
              150: ["key 510 3"], 170: ["key 510 0"], 205: ["key 37 3"], 215: ["key 37 0"]}
    write_session(path, 220, frames)


def game_over_session(path):
    """A recorded session of 400 frames of 16 ms in which Return starts a game and nothing else
    happens: with the words wave=3 lives=1 the divers of wave 3 reach the ship, which does not
    move, and the game is over."""
    write_session(path, 400, {10: ["event 8 13 1 0 0 0 0 0 0"], 11: ["event 9 13 1 0 0 0 0 0 0"]})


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
        # The game's shaders as orvel-shaderc translated them for Direct3D 9 at build time: Wine's
        # HLSL compiler cannot compile the textured one, so glslang's HLSL front end checks the text.
        code = os.path.join(build, "made", "shaders", "HLSL9")
        names = sorted(os.listdir(code)) if os.path.isdir(code) else []
        if len(names) != 4:
            failures.append("expected the vertex and pixel code of two shaders in %s, found %s" % (code, names))
        for name in names:
            stage_word = "vert" if name.endswith(".vertex") else "frag"
            run(["glslangValidator", "-D", "-V", "-e", "main", "-S", stage_word, os.path.join(code, name), "-o",
                 os.devnull], work, failures, "glslangValidator " + name)
    if not failures:
        stage = os.path.join(build, "stage")
        env = dict(os.environ, HOME=home)
        env.pop("XDG_DATA_HOME", None)
        idle_session(os.path.join(stage, "idle.rec"), args.frames)
        runs = ((["-replay", "idle.rec", "autoplay", "music=35"],
                 [r"showcase: screen 'play'", r"showcase: game saved in the cloud"]),
                (["-replay", "idle.rec"], [r"showcase: screen 'attract'", r"showcase: settings from the cloud: music 35%",
                                           r"showcase: a saved game waits in the cloud"]))
        controls_session(os.path.join(stage, "controls.rec"))
        runs += ((["-replay", "controls.rec"], [r"showcase: screen 'play'", r"showcase: paused, ship at x 7[4-7]\d",
                                                 r"showcase: resumed", r"showcase: state: screen 'play', ship at x 1[2-7]\d, "
                                                 r"([6-9]|\d\d) shots fired"]),)
        game_over_session(os.path.join(stage, "over.rec"))
        runs += ((["-replay", "over.rec", "wave=3", "lives=1"],
                  [r"showcase: screen 'play'", r"showcase: wave 3", r"showcase: ship hit, 0 lives left",
                   r"showcase: game over at wave 3", r"showcase: screen 'game over'"]),)
        for number, (words, expected) in enumerate(runs, 1):
            what = "run %d (%s)" % (number, " ".join(words))
            output = run(["./orvel_headless", "-unattended"] + words, stage, failures, what, env=env)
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

#!/usr/bin/env python3
"""Builds the game template against an installed SDK alone and runs it, as a game developer does.

  check_sdk.py --sdk PREFIX --source-root ROOT [--wine-runner SCRIPT --wine-prefix DIR]

The template is copied out of PREFIX/share/orvel/template into a fresh folder, configured with only
the SDK on CMAKE_PREFIX_PATH, built natively and run by the headless runtime for a few frames; then
(with a Wine runner) built for Windows with the SDK's toolchain file and run by ORVEL_D3D9.exe under
Wine with -frames and -screenshot, and the picture's known regions are checked: the background
colour the template clears to and its 64 x 64 orange sprite at 100, 100. No compile command of the
game may name a path of the engine's source tree.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "programs"))
from png_file import read_png  # noqa: E402

BACKGROUND = (25, 51, 102)  # OV_Clear(0.1, 0.2, 0.4)
SPRITE = (255, 160, 32)


def run(command, cwd, failures, what, timeout=900):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
    output = result.stdout.decode("utf-8", "replace")
    if result.returncode != 0:
        failures.append("%s: exit code %d\n%s" % (what, result.returncode, output[-3000:]))
    return result.returncode, output


def build(game, folder, sdk, source_root, failures, extra=()):
    command = ["cmake", "-S", game, "-B", folder, "-DCMAKE_PREFIX_PATH=" + sdk, "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON",
               "-DCMAKE_BUILD_TYPE=Release"] + list(extra)
    if run(command, game, failures, "configure " + os.path.basename(folder))[0] != 0:
        return False
    if run(["cmake", "--build", folder], game, failures, "build " + os.path.basename(folder))[0] != 0:
        return False
    with open(os.path.join(folder, "compile_commands.json")) as source:
        for entry in json.load(source):
            if source_root in entry["command"]:
                failures.append("a compile command names the engine's source tree: " + entry["command"])
    return True


def expect_log(output, texts, what, failures):
    for text in texts:
        if text not in output:
            failures.append("%s: missing %r in:\n%s" % (what, text, output[-3000:]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sdk", required=True)
    parser.add_argument("--source-root", required=True)
    parser.add_argument("--wine-runner")
    parser.add_argument("--wine-prefix")
    args = parser.parse_args()
    sdk, source_root = os.path.abspath(args.sdk), os.path.abspath(args.source_root)
    failures = []
    work = tempfile.mkdtemp(prefix="orvel-game-")
    game = os.path.join(work, "mygame")
    shutil.copytree(os.path.join(sdk, "share", "orvel", "template"), game)
    started = ["game: started, sprite loaded, font loaded", "-frames: 3 frames run, shutting down.", "game: shut down"]

    native = os.path.join(game, "build")
    if build(game, native, sdk, source_root, failures):
        stage = os.path.join(native, "stage")
        code, output = run(["./orvel_headless", "-unattended", "-frames", "3"], stage, failures, "native run", 120)
        expect_log(output, started, "native run", failures)
        # The desktop runtime, where the SDK has it, is staged too and runs on the display.
        if os.path.exists(os.path.join(sdk, "bin", "linux", "orvel")):
            if not os.path.exists(os.path.join(stage, "orvel")):
                failures.append("native stage: the SDK's desktop runtime orvel is not staged")
            elif os.environ.get("DISPLAY"):
                code, output = run(["env", "SDL_AUDIODRIVER=dummy", "./orvel", "-unattended", "-frames", "3"], stage,
                                   failures, "native desktop run", 120)
                expect_log(output, started, "native desktop run", failures)

    if args.wine_runner:
        windows = os.path.join(game, "build-win32")
        toolchain = os.path.join(sdk, "lib", "cmake", "Orvel", "orvel-mingw32.cmake")
        if build(game, windows, sdk, source_root, failures, ["-DCMAKE_TOOLCHAIN_FILE=" + toolchain]):
            stage = os.path.join(windows, "stage")
            command = [args.wine_runner, "--prefix", args.wine_prefix, "./ORVEL_D3D9.exe", "-unattended", "-frames", "3",
                       "-screenshot", "shot.png@2"]
            code, output = run(command, stage, failures, "Windows run", 180)
            expect_log(output, started + ["-screenshot: frame 2 written to 'shot.png'"], "Windows run", failures)
            shot = os.path.join(stage, "shot.png")
            if os.path.exists(shot):
                width, height, pixel = read_png(shot)
                for (x, y), want in (((width - 10, height - 10), BACKGROUND), ((width // 2, height - 10), BACKGROUND),
                                     ((102, 102), SPRITE), ((132, 132), SPRITE), ((161, 161), SPRITE),
                                     ((170, 132), BACKGROUND)):
                    got = pixel(x, y)
                    if any(abs(a - b) > 8 for a, b in zip(got, want)):
                        failures.append("screenshot pixel %d,%d is %s, expected %s" % (x, y, got, want))
            else:
                failures.append("the Windows run wrote no screenshot")

    for failure in failures:
        print("check_sdk: " + failure)
    if not failures:
        shutil.rmtree(work, ignore_errors=True)
        print("check_sdk: the template builds against the SDK alone and runs%s" %
              (" natively and under Wine" if args.wine_runner else " natively"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

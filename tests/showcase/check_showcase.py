#!/usr/bin/env python3
"""Builds the showcase (samples/showcase) against an installed SDK alone and checks it under Wine.

  check_showcase.py --sdk PREFIX --source-root ROOT --wine-runner SCRIPT --wine-prefix DIR

The sample is copied into a fresh folder, configured with only the SDK on CMAKE_PREFIX_PATH and the
SDK's toolchain file, and built (its assets are made during the build). Its kept files (the
simulated cloud and the local high scores, under the Wine user's application data) are removed,
then it runs twice under Wine, unattended, with the sound captured to a file:

1. "autoplay music=35", replaying a recorded session of 400 frames without input: the title, then
   a game flown by the autopilot; frame 20 is kept. The title banner is drawn in the game's own
   shader in a known colour, the title text lies on it.
2. no words, the attract mode, replaying a recorded session of 300 frames in which the console
   opens, the game's console command "starfall wave 3" is entered (the attract mode jumps to wave
   3) and the console closes again; the game holds while it is open. The last frame is kept and
   shows play: the status bar's colour across the top right, the ship's cyan near the bottom,
   enemies (magenta or green) in the field. The run finds what the first kept: the music volume it
   set, the game it saved and the score it submitted, at the top of the high-score table.

Both runs replay recorded sessions, whose frames have fixed steps of 16 ms, so that what each
frame shows does not depend on the machine's speed. Neither run may log an ERROR, except the lines of one known limit of Wine: its HLSL compiler lacks
tex2D, so the game's textured shader (shaders/dissolve.xml) does not compile there (the game then
fades its sprites instead); on Windows it compiles. Each capture must hold sound (the music, with
effects over it: the median level of its 20 ms windows from the first sound on, and windows
several times louder than that); the capture holds 32-bit floats although its header says integer
PCM.
"""
import argparse
import array
import glob
import math
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "programs"))
from png_file import read_png  # noqa: E402
from showcase_runs import run, write_session  # noqa: E402

BANNER = (31, 46, 128)   # the banner shader's colour 0.12, 0.18, 0.50
STATUS_BAR = (10, 10, 31)  # the status bar, 0.04, 0.04, 0.12
TITLE_FRAME, PLAY_FRAME = 20, 300
# Wine's HLSL compiler has no tex2D: the textured shader's compile failure is the one ERROR allowed.
WINE_SHADER_LIMIT = re.compile(r"Failed to compile pixel shader 'shaders/dissolve\.xml'|E5005: Function \"tex2D\" is "
                               r"not defined|^'$|Failed to load shader 'shaders/dissolve\.xml' in renderer")


def errors(output):
    """The ERROR lines of a run's log, without the known Wine shader limit."""
    found = []
    for line in output.splitlines():
        if line.startswith("ERROR:") and not WINE_SHADER_LIMIT.search(line[6:].strip()):
            found.append(line)
    return found


def close(got, want, tolerance=10):
    return all(abs(a - b) <= tolerance for a, b in zip(got, want))


def count(pixel, box, test):
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom, 2) for x in range(left, right, 2) if test(pixel(x, y)))


def is_ship(p):
    r, g, b = p
    return g > 90 and b > 100 and r < 0.5 * g


def is_enemy(p):
    r, g, b = p
    magenta = r > 150 and b > 120 and g < 0.6 * r
    green = g > 150 and r < 0.7 * g and b < 0.7 * g
    return magenta or green


def console_session(path, frames):
    """A session with no input but this: in the attract mode the console opens (Tab), "starfall
    wave 3" is typed and entered, and the console closes."""
    events = {230: ["event 8 9 1 0 0 0 0 0 0"], 231: ["event 9 9 1 0 0 0 0 0 0"]}
    for i, character in enumerate("starfall wave 3"):
        events[233 + i] = ["event 1 %d 0 0 0 0 0 0 0" % ord(character)]
    events[250] = ["event 8 13 1 0 0 0 0 0 0", "event 1 13 0 0 0 0 0 0 0"]  # Return: the key, then its character
    events[251] = ["event 9 13 1 0 0 0 0 0 0"]
    events[255] = ["event 8 9 1 0 0 0 0 0 0"]
    events[256] = ["event 9 9 1 0 0 0 0 0 0"]
    write_session(path, frames, events)


def check_title(path, failures):
    width, height, pixel = read_png(path)
    top = int(height * 0.12)
    for x, y in ((8, top + 8), (width - 8, top + 8), (8, top + 88), (width // 6, top + 48), (width - 40, top + 48)):
        if not close(pixel(x, y), BANNER):
            failures.append("title frame: banner pixel %d,%d is %s, expected %s" % (x, y, pixel(x, y), BANNER))
    # The title's letters are light on the banner's blue, in its middle third.
    letters = count(pixel, (width // 3, top + 10, 2 * width // 3, top + 60), lambda p: min(p) > 150)
    if letters < 40:
        failures.append("title frame: %d light pixels of the title on the banner, expected at least 40" % letters)


def check_play(path, failures):
    width, height, pixel = read_png(path)
    for x in (width - 8, width - 60, width - 200):
        if not close(pixel(x, 16), STATUS_BAR):
            failures.append("play frame: status bar pixel %d,16 is %s, expected %s" % (x, pixel(x, 16), STATUS_BAR))
    ship = count(pixel, (0, height - 90, width, height - 30), is_ship)
    enemies = count(pixel, (0, 40, width, height - 100), is_enemy)
    if ship < 20:
        failures.append("play frame: %d ship pixels near the bottom, expected at least 20" % ship)
    if enemies < 20:
        failures.append("play frame: %d enemy pixels in the field, expected at least 20" % enemies)


def check_sound(path, what, failures):
    """The music and effects are heard: from the first sound on, the level of most 20 ms windows is
    the music's, and some windows are several times louder (the effects: shots, explosions)."""
    if not os.path.exists(path) or os.path.getsize(path) < 48000:
        failures.append("%s: no sound was captured" % what)
        return
    with open(path, "rb") as source:
        data = source.read()
    start = data.find(b"data") + 8
    samples = array.array("f")
    samples.frombytes(data[start:start + (len(data) - start) // 4 * 4])
    window = 48000 // 50 * 2
    levels = [math.sqrt(sum(s * s for s in samples[i:i + window:4]) / (window // 4))
              for i in range(0, len(samples) - window, window)]
    first = next((i for i, level in enumerate(levels) if level > 0.003), len(levels))
    heard = sorted(levels[first:])
    music = heard[len(heard) // 2] if heard else 0.0
    effects = sum(1 for level in heard if level > max(0.05, 4 * music))
    if music < 0.005:
        failures.append("%s: the capture's level after its first sound is %.4f: no music" % (what, music))
    if effects < 2:
        failures.append("%s: %d windows of the capture stand out above the music (%.4f): no effects" %
                        (what, effects, music))


def expect(output, pattern, what, failures):
    found = re.search(pattern, output)
    if not found:
        failures.append("%s: no line matching %r in:\n%s" % (what, pattern, output[-3000:]))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sdk", required=True)
    parser.add_argument("--source-root", required=True)
    parser.add_argument("--wine-runner", required=True)
    parser.add_argument("--wine-prefix", required=True)
    args = parser.parse_args()
    sdk, root, prefix = os.path.abspath(args.sdk), os.path.abspath(args.source_root), os.path.abspath(args.wine_prefix)
    runner = os.path.abspath(args.wine_runner)
    failures = []
    work = tempfile.mkdtemp(prefix="orvel-showcase-")
    game = os.path.join(work, "starfall")
    shutil.copytree(os.path.join(root, "samples", "showcase"), game)
    build = os.path.join(game, "build-win32")
    toolchain = os.path.join(sdk, "lib", "cmake", "Orvel", "orvel-mingw32.cmake")
    run(["cmake", "-S", game, "-B", build, "-DCMAKE_PREFIX_PATH=" + sdk, "-DCMAKE_TOOLCHAIN_FILE=" + toolchain,
         "-DCMAKE_BUILD_TYPE=Release"], game, failures, "configure")
    if not failures:
        run(["cmake", "--build", build], game, failures, "build")
    if failures:
        return report(failures, work)
    stage = os.path.join(build, "stage")
    for kept in glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Roaming", "ORVEL Samples")):
        shutil.rmtree(kept)

    def play(words, sound, what):
        env = dict(os.environ, ORVEL_SOUND_CAPTURE=os.path.join(stage, sound))
        return run([runner, "--prefix", prefix, "./ORVEL_D3D9.exe", "-unattended"] + words, stage, failures,
                   what, 180, env)

    write_session(os.path.join(stage, "idle.rec"), 400, {})
    first = play(["-replay", "idle.rec", "-screenshot", "title.png@%d" % TITLE_FRAME, "autoplay", "music=35"],
                 "first.wav", "first run")
    console_session(os.path.join(stage, "session.rec"), PLAY_FRAME)
    second = play(["-replay", "session.rec", "-screenshot", "play.png@%d" % PLAY_FRAME], "second.wav", "second run")
    for output, what in ((first, "first run"), (second, "second run")):
        for line in errors(output):
            failures.append("%s logged %s" % (what, line))
        expect(output, r"showcase: 7 enemy groups in 4 waves from the data base", what, failures)
        expect(output, r"showcase: screen 'play'" if what == "first run" else r"showcase: screen 'attract'", what,
               failures)
    for picture, check in (("title.png", check_title), ("play.png", check_play)):
        if os.path.exists(os.path.join(stage, picture)):
            check(os.path.join(stage, picture), failures)
        else:
            failures.append("no screenshot %s was written" % picture)
    check_sound(os.path.join(stage, "first.wav"), "first run", failures)
    check_sound(os.path.join(stage, "second.wav"), "second run", failures)

    expect(first, r"showcase: no settings in the cloud yet", "first run", failures)
    expect(first, r"showcase: music volume 35%", "first run", failures)
    saved = expect(first, r"showcase: game saved in the cloud: wave (\d+), score (\d+), (\d+) lives", "first run",
                   failures)
    submitted = expect(first, r"showcase: score (\d+) submitted", "first run", failures)
    expect(second, r"showcase: settings from the cloud: music 35%, effects 80%, 1 runs before", "second run", failures)
    for line in (r"showcase: console open, the game holds", r"showcase: wave 3", r"showcase: console closed"):
        expect(second, line, "second run", failures)
    if saved:
        expect(second, r"showcase: a saved game waits in the cloud: wave %s, score %s, %s lives" % saved.groups(),
               "second run", failures)
    if submitted:
        expect(second, r"showcase: high score #1 %s \(" % submitted.group(1), "second run", failures)
    return report(failures, work)


def report(failures, work):
    for failure in failures:
        print("check_showcase: " + failure)
    if not failures:
        shutil.rmtree(work, ignore_errors=True)
        print("check_showcase: the showcase builds against the SDK alone; under Wine it shows its title and play, "
              "is heard, and keeps its settings, saved game and high score between runs")
    else:
        print("check_showcase: the build and its runs are kept in " + work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

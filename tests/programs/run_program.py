#!/usr/bin/env python3
"""Lifecycle tests at the program level: the runtime executable runs a test program library from
a folder of its own, and the case checks its exit code and what it logged.

  run_program.py --case NAME --runtime EXE --library-dir DIR --library-name prog.dll [--prog-xml FILE]
                 [--] [wrapper...]

The wrapper (for example the Wine runner and its arguments) goes in front of the runtime.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

from png_file import read_png

SCREEN_SIZE_800x600 = 800 | (600 << 16)


def prog_xml(application='', variants='<node id="WINDOWS"/>'):
    return ('<?xml version="1.0"?>\n<root>\n<array id="PARAMETERS">\n<node id="APPLICATION" program_id="probe" name="Probe" '
            'developer="Tarnwick Tests" version="1.0" %s/>\n</array>\n<array id="VARIANTS">\n%s\n</array>\n'
            '</root>\n' % (application, variants))


# The TrueType font the runtime's folder carries (Debian's fonts-dejavu-core), copied for the sample as global.ttf.
GLOBAL_TTF = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
DEVELOPER_XML = '<?xml version="1.0"?>\n<root>\n<array id="PARAMETERS">\n<node id="DEVELOPER" developer_mode="true"/>\n</array>\n</root>\n'
CONFIGURED = {"prog.xml": prog_xml('fps_limit="30" features="SHOW_FPS" store_url="application"',
                                   '<node id="WINDOWS" features="SHOW_INFO" store_url="variant"/>')}

CATEGORIES = ('<?xml version="1.0"?>\n<root><array id="CATEGORIES"><node id="points"/>'
              '<node id="laps" sort="ASCENDING"/></array></root>\n')

# name: (library variant or None, command-line words, exit code, texts in this order, texts that must not
# appear[, files written beside the runtime instead of a plain prog.xml])
CASES = {
    "callback_order": ("probe", "frames=3", 0,
                       ["probe: event 16", "Initializing Program", "probe: init", "probe: update", "probe: render",
                        "probe: shutdown"], ["probe: update 0.000"]),
    "interface_1359": ("probe_v1359", "", 1,
                       ["incompatible ORVEL interface (1359 instead of 1360)"], ["probe: event 16", "probe: init"]),
    "get_interface_only": ("probe_getinterface", "frames=2", 0, ["probe: init", "probe: shutdown"], []),
    "missing_program": (None, "", 1, ["Could not locate Program library file."], []),
    "stall_clamped": ("probe", "stall frames=2", 0, ["probe: update", "probe: update 0.030"], []),
    "unbalanced_push": ("probe", "unbalanced frames=2", 0,
                        ["Too many Push(World)Transform calls made. Check your code.",
                         "Transform stack is not empty at frame end: there are 1 more ov->PushTransform calls"], [],
                        {"prog.xml": prog_xml(), "developer.xml": DEVELOPER_XML}),
    "reinit_events": ("probe", "reinit frames=3", 0,
                      ["probe: event 11 0", "probe: event 11 1", "probe: event 12 %d" % SCREEN_SIZE_800x600], [],
                      {"prog.xml": prog_xml('features="FREE_RESOLUTION"')}),
    "worker_events": ("probe", "worker frames=20", 0,
                      ["probe: event 100 1000", "probe: event 101 1010", "probe: event 102 1020",
                       "probe: event 103 1030", "probe: event 104 1040"], []),
    "files": ("probe", "files frames=1", 0, ["probe: read back 'saved'", "probe: found 2 prog."], []),
    "extensions": ("probe", "extensions Mandarin Chinese frames=1", 0,
                   ["probe: GetLanguage=mdr", "probe: PlatformId=WINDOWS", "probe: Features=SHOW_FPS,SHOW_INFO",
                    "probe: store_url=variant", "probe: id=probe title=Probe frame_time=31 SHOW_INFO=1"], [],
                   CONFIGURED),
    "missing_configuration": ("probe", "frames=1", 0,
                              ["Cannot find prog.xml. It should be located in res://.", "probe: shutdown"], [], {}),
    "sample": ("prog", "frames=3", 0,
               ["hello: init 'Hello ORVEL' 1.0.0", "at least 16 ms per frame", "hello: sprite loaded",
                "hello: tint shader loaded", "hello: text font loaded", "hello: animation loaded",
                "hello: caption font loaded", "high scores kept", "hello: 3 frames, quitting"],
               ["Unable to load bitmap", "too many times", "Failed to load shader", "Failed to translate",
                "Unable to load font", "Missing unicode", "Bad header in bitmap sequence", "bad or unfound font file"]),
    "sample_picture": ("prog", "frames=100 -frames 3 -screenshot shot.png@3", 0,
                       ["hello: init 'Hello ORVEL' 1.0.0", "-screenshot: frame 3 written to 'shot.png' (1280x720)"],
                       ["Failed to load shader", "Failed to translate"]),
    "window_extension": ("probe", "window_extension frames=1", 0,
                         ["probe: clipboard=orvel clip", "probe: path back=user://probe/x.txt"], []),
    "missing_interface": ("probe_noexport", "", 1,
                          ["Program library file bad: Interface not found.", "Failed to initialize the application."],
                          ["probe: init"]),
    "init_refused": ("probe", "refuseinit frames=2", 1,
                     ["probe: init", "Program initialization failed: the unattended run will end with exit code 1.",
                      "probe: update", "probe: shutdown"], []),
    "frames_switch": ("probe", "frames=100 -frames 4", 0,
                      ["-frames: the run ends after 4 frames.", "probe: init", "-frames: 4 frames run, shutting down.",
                       "probe: shutdown"], []),
    "bad_switch": ("probe", "-frames 0", 1,
                   ["Command line: -frames needs a positive number of frames, not '0'.",
                    "Failed to initialize the application."], ["probe: init"]),
    # A session recorded from the input the probe causes itself, then replayed without it (below).
    "replay_session": ("probe", "post frames=6 -record session.rec", 0,
                       ["-record: the session's input goes to 'session.rec'.", "probe: event 8 65", "probe: key A 3",
                        "probe: event 2 0", "probe: key A 2 mouse 30,40", "probe: event 9 65", "probe: key A 0",
                        "-record: 7 frames written to 'session.rec'."], []),
    "replay_refused": ("probe", "-replay cut.rec", 1,
                       ["-replay: 'cut.rec' is refused: it has no end line (the recording was cut short).",
                        "Failed to initialize the application."], ["probe: init"],
                       {"prog.xml": prog_xml(), "cut.rec": "ORVEL input recording 1\nframe 1 0\nkey 65 3\n"}),
    "screenshot_frame": ("probe", "paint frames=100 -frames 3 -screenshot shot.png@2", 0,
                         ["-screenshot: frame 2 written to 'shot.png' (", "probe: shutdown"], []),
    "screenshot_last": ("probe", "paint frames=100 -frames 3 -screenshot shot.png", 0,
                        ["probe: shutdown", "-screenshot: frame 3 written to 'shot.png' ("], []),
    # The simulated leaderboards read their categories only once "res://" is searched (the runtime
    # adds it after the modules started); each category keeps its order.
    "simulated_leaderboards": ("probe", "leaderboards", 0,
                               ["Initializing category 'points' with", "Initializing category 'laps' with"],
                               ["probe: scores failed", "Unknown leaderboard category", "unordered"],
                               {"prog.xml": prog_xml('features="LEADERBOARDS,SIMULATED_LEADERBOARDS"'),
                                "leaderboards/leaderboards.xml": CATEGORIES}),
    "no_variant": ("probe", "frames=1", 255,
                   ["No build variant found for current platform id 'WINDOWS'."], ["probe: init"],
                   {"prog.xml": prog_xml(variants='<node id="MAC"/>')}),
}

# Cases that draw with Direct3D 9 under Wine, or with OpenGL in the native desktop runtime
# (--rendered), on the test run's X display instead of the headless renderer, so that the
# program's own shader is translated for the renderer and compiled.
RENDERED = {"sample", "sample_picture", "screenshot_frame", "screenshot_last", "window_extension"}

# The screenshot cases: the colour the probe cleared the captured frame to (frame 2 green, frame 3
# blue), with its white 80 x 60 rectangle at 40, 30. The headless renderer keeps no picture: there
# the run reports it and ends with 1.
SCREENSHOT_COLOURS = {"screenshot_frame": (0, 255, 0), "screenshot_last": (0, 0, 255)}
HEADLESS_SCREENSHOT = "ReadFrame: the 'Headless' renderer keeps no picture of its frames."


def check_replay(command, work, recorded):
    """The failures of a replay of session.rec against the recorded run: the same events, key states
    and steps, in the same updates, and the run ends with the recording."""
    result = subprocess.run(command, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    replayed = result.stdout.decode("utf-8", "replace")

    def session(output):
        # Event 16 carries addresses, which differ from run to run.
        return [line.split("INFO: ", 1)[-1] for line in output.splitlines()
                if any(mark in line for mark in ("probe: event", "probe: update", "probe: key A", "probe: render"))
                and "probe: event 16 " not in line]

    failures = [] if result.returncode == 0 else ["the replay's exit code is %d" % result.returncode]
    if session(replayed) != session(recorded):
        failures.append("the replay differs from the recording:\n  recorded: %s\n  replayed: %s" %
                        (session(recorded), session(replayed)))
    if "-replay: the recording's 7 frames are replayed; the run ends." not in replayed:
        failures.append("the replay did not end with the recording:\n" + replayed)
    return failures


def check_screenshot(path, colour, output):
    """The failures of the captured frame against the probe's picture and the size the run logged."""
    if not os.path.exists(path):
        return ["no screenshot at %s" % path]
    width, height, pixel = read_png(path)
    logged = re.search(r"-screenshot: frame \d+ written to 'shot.png' \((\d+)x(\d+)\)", output)
    failures = []
    if not logged or (width, height) != (int(logged.group(1)), int(logged.group(2))):
        failures.append("screenshot is %dx%d, not the size the run logged" % (width, height))
    expected = [((10, 10), colour), ((300, 220), colour), ((200, 150), colour), ((80, 60), (255, 255, 255)),
                ((42, 32), (255, 255, 255)), ((117, 87), (255, 255, 255))]
    for (x, y), want in expected:
        got = pixel(x, y)
        if any(abs(a - b) > 8 for a, b in zip(got, want)):
            failures.append("screenshot pixel %d,%d is %s, expected %s" % (x, y, got, want))
    return failures


def check_sample_picture(path):
    """The failures of the sample's frame 3 against what it draws wherever it is drawn: the purple
    background away from the turning sprites, the yellow square in the centre, the gold coin, and
    the band in the tint shader (its colour follows the clock; its channels always add up to 1.5,
    the background's to 1.1, so it never matches the background)."""
    if not os.path.exists(path):
        return ["no screenshot at %s" % path]
    width, height, pixel = read_png(path)
    if (width, height) != (1280, 720):
        return ["the sample's screenshot is %dx%d, not 1280x720" % (width, height)]
    background, yellow, gold = (76, 51, 153), (204, 204, 0), (240, 190, 40)
    expected = [((5, 700), background), ((200, 100), background), ((1270, 700), background), ((20, 600), background),
                ((620, 360), background), ((640, 360), yellow), ((628, 348), yellow), ((652, 372), yellow),
                ((1224, 56), gold)]
    failures = []
    for (x, y), want in expected:
        got = pixel(x, y)
        if any(abs(a - b) > 8 for a, b in zip(got, want)):
            failures.append("sample pixel %d,%d is %s, expected %s" % (x, y, got, want))
    band = pixel(640, 680)
    if max(abs(a - b) for a, b in zip(band, background)) < 30:
        failures.append("the tint band at 640,680 shows the background %s" % (band,))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--runtime", required=True)
    parser.add_argument("--library-dir", required=True)
    parser.add_argument("--library-name", required=True)
    parser.add_argument("--suffix", required=True)
    parser.add_argument("--prog-xml", help="a prog.xml to use instead of the case's files")
    parser.add_argument("--rendered", action="store_true", help="the runtime draws on the X display (desktop runtime)")
    parser.add_argument("wrapper", nargs="*")
    args = parser.parse_args()
    if args.rendered and not os.environ.get("DISPLAY"):
        print("run_program: no X display for the desktop runtime; skipped")
        return 77
    variant, words, expected_code, ordered, forbidden = CASES[args.case][:5]
    files = CASES[args.case][5] if len(CASES[args.case]) > 5 else {"prog.xml": prog_xml()}
    if args.prog_xml:
        with open(args.prog_xml) as source:
            files = {"prog.xml": source.read()}
        # The sample's files: those in its source folder, and those its build makes beside the
        # library (the sounds, the caption font and the animation).
        for name in ("sprite.png", "leaderboards/leaderboards.xml", "shaders/tint.xml", "fonts/hello.mft",
                     "sfx/click.wav", "music/loop.ogg", "fonts/caption.mft", "anim/coin.bms"):
            for folder in (os.path.dirname(args.prog_xml), args.library_dir):
                path = os.path.join(folder, name)
                if os.path.exists(path):
                    with open(path, "rb") as source:
                        files[name] = source.read()
                    break
        if os.path.exists(GLOBAL_TTF):
            with open(GLOBAL_TTF, "rb") as source:
                files["global.ttf"] = source.read()

    work = tempfile.mkdtemp(prefix="orvel-program-")
    runtime = os.path.join(work, os.path.basename(args.runtime))
    shutil.copy2(args.runtime, runtime)
    if variant:
        shutil.copy2(os.path.join(args.library_dir, variant + args.suffix), os.path.join(work, args.library_name))
    for name, content in files.items():
        os.makedirs(os.path.dirname(os.path.join(work, name)), exist_ok=True)
        with open(os.path.join(work, name), "wb" if isinstance(content, bytes) else "w") as out:
            out.write(content)
    rendered = args.case in RENDERED and (args.library_name.endswith(".dll") or args.rendered)
    if args.case in SCREENSHOT_COLOURS and not rendered:
        expected_code, ordered = 1, [HEADLESS_SCREENSHOT, "nothing written to 'shot.png'", "probe: shutdown"]
    command = args.wrapper + [runtime, "-unattended"] + ([] if rendered else ["-headless"]) + words.split()
    result = subprocess.run(command, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    output = result.stdout.decode("utf-8", "replace")
    failures = []
    if result.returncode != expected_code:
        failures.append("exit code %d, expected %d" % (result.returncode, expected_code))
    position = 0
    for text in ordered:
        found = output.find(text, position)
        if found < 0:
            failures.append("missing (in this order): %r" % text)
        else:
            position = found + len(text)
    for text in forbidden:
        if text in output:
            failures.append("must not appear: %r" % text)
    if args.case == "extensions" and args.library_name.endswith(".dll"):
        if "probe: renderer export answers one object" not in output:
            failures.append("ORVEL_RendImp_GetInterface is not exported or answers different objects")
        for text in ("probe: clipboard=orvel clip", "probe: path back=user://probe/x.txt", "probe: user name known",
                     "probe: SystemInfo=DEPRECATED", "probe: OS=Windows ", "probe: accounts Logout"):
            if text not in output:
                failures.append("Windows extension: missing %r" % text)
    if args.case == "replay_session" and not failures:
        failures += check_replay(args.wrapper + [runtime, "-unattended", "-headless", "frames=100", "-replay",
                                                 "session.rec"], work, output)
    if args.case in SCREENSHOT_COLOURS and rendered:
        failures += check_screenshot(os.path.join(work, "shot.png"), SCREENSHOT_COLOURS[args.case], output)
    if args.case == "sample_picture":
        failures += check_sample_picture(os.path.join(work, "shot.png"))
    if args.case == "frames_switch" and output.count("probe: render") != 4:
        failures.append("%d renders, expected 4" % output.count("probe: render"))
    if args.case == "simulated_leaderboards":
        # The 32-bit runtime lets the program read the category and the scores of each answer.
        expected = ((("points", "falling"), ("laps", "rising")) if args.library_name.endswith(".dll")
                    else (("?", "unread"), ("?", "unread")))
        for category, order in expected:
            if len(re.findall(r"probe: scores ok %s 5 of \d+ %s" % (re.escape(category), order), output)) < \
                    (1 if category != "?" else 2):
                failures.append("no %s answer with 5 scores for %s" % (order, category))
    if args.case == "callback_order":
        for text in ("probe: init", "probe: shutdown", "probe: event 16"):
            if output.count(text) != 1:
                failures.append("%r appears %d times, expected once" % (text, output.count(text)))
    if failures:
        print(output)
        for failure in failures:
            print("run_program: " + failure)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("run_program: %s passed" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())

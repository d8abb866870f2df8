#!/usr/bin/env python3
"""Hot reload at the program level: the runtime runs the probe ("hotreload") in a developer run,
and while it runs this script changes its files on disk: the bitmap, the shader's code file, the
font's source, prog.xml (a product value) and a sound. Each change must come back as an ASSET_RELOADED
event with what the program then reads, and the last frame (-screenshot) must show the new pixels;
a broken bitmap written afterwards keeps the loaded one and is reported once.

  run_hot_reload.py --runtime EXE --library PROBE [--] [wrapper...]

Prints how long each edit took to reach the program (from the write to the program's log line).
"""
import argparse
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import wave

from png_file import png_bytes, read_png
from run_program import DEVELOPER_XML, GLOBAL_TTF, prog_xml

SHADER_XML = """<?xml version="1.0"?>
<root>
  <array id="info">
    <node id="version" value="2" />
    <node id="revision" value="1" />
  </array>
  <array id="vertex_input">
    <node id="position" semantic="POSITION" />
    <node id="color" semantic="COLOR" />
    <node id="texture_coordinate" semantic="TEXTURE_COORDINATE_0" />
  </array>
  <array id="vertex_constants">
    <node id="world_view_proj" type="FLOAT4X4" semantic="WORLD_VIEW_PROJECTION_TRANSFORM" />
  </array>
  <array id="vertex_output">
    <node id="position" type="FLOAT4" semantic="POSITION" />
    <node id="texture_coordinate" type="FLOAT2" semantic="TEXTURE_COORDINATE" />
  </array>
  <array id="pixel_output">
    <node id="color" />
  </array>
  <array id="sources">
    <node type="vertex"><![CDATA[
void main()
{
  output.position = input.position * world_view_proj;
  output.texture_coordinate = input.texture_coordinate;
}
]]></node>
    <node type="pixel" file="probe.pixel" />
  </array>
</root>
"""


def pixel_code(colour):
    return "void main()\n{\n  output.color = float4(%s, 1.0);\n}\n" % ", ".join("%.1f" % c for c in colour)


def font_source(size):
    return ('<?xml version="1.0"?>\n<root>\n<array id="settings">\n'
            '<node id="INPUT" ttf="DejaVuSans.ttf" size_px="%d" strings="!none"/>\n</array>\n</root>\n' % size)


def silence_wav(path, seconds):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(22050)
        out.writeframes(bytes(2 * int(22050 * seconds)))


RED, GREEN, BLUE = (255, 0, 0), (0, 255, 0), (0, 0, 255)


class Runtime:
    """The runtime with its output read line by line as it comes, each line with its arrival time."""

    def __init__(self, command, work):
        self.process = subprocess.Popen(command, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.lines, self.output = queue.Queue(), []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.process.stdout:
            self.lines.put((time.time(), raw.decode("utf-8", "replace").rstrip("\n")))
        self.lines.put((time.time(), None))

    def wait_for(self, text, timeout):
        """The arrival time of the first line holding text, or None."""
        end = time.time() + timeout
        while time.time() < end:
            try:
                arrived, line = self.lines.get(timeout=max(0.01, end - time.time()))
            except queue.Empty:
                break
            if line is None:
                return None
            self.output.append(line)
            if text in line:
                return arrived
        return None

    def finish(self, timeout):
        try:
            self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        while True:
            try:
                _, line = self.lines.get(timeout=2)
            except queue.Empty:
                break
            if line is None:
                break
            self.output.append(line)
        return self.process.returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runtime", required=True)
    parser.add_argument("--library", required=True)
    parser.add_argument("wrapper", nargs="*")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="orvel-hot-reload-")
    files = {
        "prog.xml": prog_xml('speed="1"'),
        "developer.xml": DEVELOPER_XML,
        "pic.png": png_bytes(40, 40, RED),
        "shaders/probe.xml": SHADER_XML,
        "shaders/probe.pixel": pixel_code((1, 0, 0)),
        "fonts/probe.mft.xml": font_source(12),
    }
    for name, content in files.items():
        os.makedirs(os.path.dirname(os.path.join(work, name)), exist_ok=True)
        with open(os.path.join(work, name), "wb" if isinstance(content, bytes) else "w") as out:
            out.write(content)
    shutil.copy2(GLOBAL_TTF, os.path.join(work, "DejaVuSans.ttf"))
    silence_wav(os.path.join(work, "beep.wav"), 0.5)
    runtime = os.path.join(work, os.path.basename(args.runtime))
    shutil.copy2(args.runtime, runtime)
    shutil.copy2(args.library, os.path.join(work, "prog" + os.path.splitext(args.library)[1]))

    def write(name, content):
        with open(os.path.join(work, name), "wb" if isinstance(content, bytes) else "w") as out:
            out.write(content)
        return time.time()

    run = Runtime(args.wrapper + [runtime, "-unattended", "hotreload", "-screenshot", "shot.png"], work)
    failures = []
    latencies = {}
    started = run.wait_for("probe: ready", 90)
    before = next((line for line in run.output if "probe: width" in line), "")
    if started is None:
        failures.append("the probe never drew its third frame")
    else:
        time.sleep(0.5)
        # One edit at a time, each waited for: the delay is the edit's own.
        edits = [("BITMAP pic.png", "pic.png", png_bytes(40, 40, BLUE)),
                 ("SHADER shaders/probe.xml", "shaders/probe.pixel", pixel_code((0, 1, 0))),
                 ("FONT fonts/probe.mft", "fonts/probe.mft.xml", font_source(24)),
                 ("DATA_BASE res://prog.xml", "prog.xml", prog_xml('speed="7"'))]
        edits.append(("SOUND beep", "beep.wav", None))
        for event, name, content in edits:
            if content is None:
                written = time.time()
                silence_wav(os.path.join(work, name), 1.5)
            else:
                written = write(name, content)
            seen = run.wait_for("probe: reloaded " + event, 20)
            if seen is None:
                failures.append("no ASSET_RELOADED event for %s after %s changed" % (event, name))
            else:
                latencies[event] = seen - written
        # A broken bitmap: reported once with the reader's message, the blue one kept.
        write("pic.png", b"\x89PNG\r\n\x1a\n but then nothing a decoder can read")
        if run.wait_for("Hot reload: BITMAP 'pic.png' did not load", 20) is None:
            failures.append("the broken bitmap was not reported")
        time.sleep(1.0)
    write("quit.now", "")
    code = run.finish(60)
    output = "\n".join(run.output)
    if code != 0:
        failures.append("exit code %d" % code)
    reloaded = [line for line in run.output if "probe: reloaded" in line]
    if "width" in before and reloaded:
        width_before = float(before.split("width ")[1].split()[0])
        font_line = next((line for line in reloaded if "FONT" in line), None)
        if font_line and not float(font_line.split("width ")[1].split()[0]) > width_before * 1.5:
            failures.append("the text is not wider after the font's size doubled: %s / %s" % (before, font_line))
    if not any("SOUND" in line and "duration 1.50" in line for line in reloaded):
        failures.append("the sound's duration did not follow beep.wav")
    if not any("DATA_BASE" in line and "speed 7" in line for line in reloaded):
        failures.append("the product value did not follow prog.xml")
    if output.count("Hot reload: BITMAP 'pic.png' did not load") != 1:
        failures.append("the broken bitmap was reported %d times" % output.count("Hot reload: BITMAP 'pic.png' did not load"))
    shot = os.path.join(work, "shot.png")
    if not os.path.exists(shot):
        failures.append("no screenshot")
    else:
        _, _, pixel = read_png(shot)
        for (x, y), want, what in (((40, 40), BLUE, "the edited bitmap"), ((120, 40), GREEN, "the edited shader")):
            got = pixel(x, y)
            if any(abs(a - b) > 8 for a, b in zip(got, want)):
                failures.append("%s: pixel %d,%d is %s, expected %s" % (what, x, y, got, want))
    for event, seconds in sorted(latencies.items()):
        print("run_hot_reload: %s seen by the program %.0f ms after the write" % (event, seconds * 1000))
    if failures:
        print(output)
        for failure in failures:
            print("run_hot_reload: " + failure)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("run_hot_reload: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

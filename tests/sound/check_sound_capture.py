#!/usr/bin/env python3
"""Runs sound_capture.exe under Wine with its output paced to the clock and checks what was heard.

  check_sound_capture.py -- <command...>

The ALSA file plugin writes to a pipe read by this script's pacer (--pace OUT), which takes the
stream at its byte rate (48 kHz, 2 channels, 32-bit float samples despite the header's integer
PCM), so that the capture's timeline is the program's; when the program re-creates its sound the
device is opened again, and the new stream is appended after silence for the time it was closed.
The program prints the parts it played
("mark NAME FROM_MS TO_MS"); each part is checked inside its window, away from its edges.

  check_sound_capture.py --sdl-disk -- <command...>

runs a native program whose sound goes through SDL2 audio with SDL's disk driver: the stream
(44.1 kHz, 2 channels, 16-bit integers) lands in a raw file at the driver's own pace, so the
marks are placed on the file's timeline by the onset of the first tone. Parts the program did not
mark are not checked.
"""
import argparse
import array
import math
import os
import subprocess
import sys
import tempfile
import time

RATE = 48000
FRAME = 8  # two 32-bit floats
SDL_RATE = 44100


def read_header(stream):
    """Reads a WAV header up to and including the data chunk's size; returns its bytes."""
    header = stream.read(12)
    while len(header) >= 12:
        chunk = stream.read(8)
        if len(chunk) < 8:
            break
        header += chunk
        if chunk[:4] == b"data":
            break
        header += stream.read(int.from_bytes(chunk[4:8], "little"))
    return header


def pace(out_path):
    """Copies the stream at its byte rate. The device is opened again when the program re-creates
    its sound (a video re-initialisation): each opening starts a pacer, and a later one leaves out
    its stream's header, fills the time the device was closed with silence and appends, so that
    the file keeps the program's timeline."""
    import fcntl

    opened = time.time()  # the device opened the pipe; its header comes with the first samples
    header = read_header(sys.stdin.buffer)
    with open(out_path + ".lock", "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        first = not os.path.exists(out_path)
        if first:
            with open(out_path, "wb") as out:
                out.write(header)
            with open(out_path + ".start", "w") as start_file:
                start_file.write(repr(opened))
            data_start = len(header)
        else:
            data_start = len(read_header(open(out_path, "rb")))
        start = float(open(out_path + ".start").read())
        fcntl.flock(lock, fcntl.LOCK_UN)
        while True:
            chunk = sys.stdin.buffer.read(4096)
            if not chunk:
                break
            fcntl.flock(lock, fcntl.LOCK_EX)
            with open(out_path, "ab") as out:
                written = out.tell() - data_start
                if not first:
                    # Silence for the time the device was closed, in whole frames.
                    gap = int((time.time() - start) * RATE) * FRAME - written
                    if gap > 0:
                        out.write(bytes(gap))
                        written += gap
                    first = True
                out.write(chunk)
                written += len(chunk)
            fcntl.flock(lock, fcntl.LOCK_UN)
            ahead = written / (RATE * FRAME) - (time.time() - start)
            if ahead > 0:
                time.sleep(ahead)


def left_channel(path):
    data = open(path, "rb").read()
    offset = 12
    while offset + 8 <= len(data):
        if data[offset:offset + 4] == b"data":
            body = data[offset + 8:]
            samples = array.array("f")
            samples.frombytes(body[: len(body) // FRAME * FRAME])
            return samples[0::2]
        offset += 8 + int.from_bytes(data[offset + 4:offset + 8], "little")
    raise ValueError("no data chunk")


def left_channel_s16(path):
    samples = array.array("h")
    data = open(path, "rb").read()
    samples.frombytes(data[: len(data) // 4 * 4])
    return [v / 32768.0 for v in samples[0::2]]


def onset_ms(left, threshold=0.05):
    """The time of the first sample above the threshold: where the first tone starts."""
    for i, v in enumerate(left):
        if abs(v) > threshold:
            return i * 1000.0 / RATE
    return None


def window(left, start_ms, end_ms, margin_ms=150):
    a = int((start_ms + margin_ms) * RATE / 1000)
    b = int((end_ms - margin_ms) * RATE / 1000)
    return left[a:b]


def bursts(part, block_ms=10, level=0.05, bridge_ms=100):
    """The stretches where sound is heard, as (first, end) sample indices: blocks louder than the
    level, joined across quiet gaps shorter than bridge_ms."""
    block = RATE * block_ms // 1000
    found = []
    for i in range(0, len(part) - block + 1, block):
        if rms(part[i:i + block]) <= level:
            continue
        if found and i - found[-1][1] < RATE * bridge_ms // 1000:
            found[-1][1] = i + block
        else:
            found.append([i, i + block])
    return [tuple(f) for f in found]


def rms(part):
    return math.sqrt(sum(v * v for v in part) / max(1, len(part)))


def power(part, hertz):
    """Goertzel: the strength of one frequency, as an amplitude."""
    k = 2 * math.cos(2 * math.pi * hertz / RATE)
    s1 = s2 = 0.0
    for v in part:
        s1, s2 = v + k * s1 - s2, s1
    return math.sqrt(max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) * 2 / len(part)


def main():
    parser = argparse.ArgumentParser()
    global RATE
    parser.add_argument("--pace")
    parser.add_argument("--sdl-disk", action="store_true")
    parser.add_argument("command", nargs="*")
    args = parser.parse_args()
    if args.pace:
        pace(args.pace)
        return 0

    work = tempfile.mkdtemp(prefix="orvel-capture-")
    if args.sdl_disk:
        RATE = SDL_RATE
        capture = os.path.join(work, "capture.raw")
        environment = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=capture)
    else:
        capture = os.path.join(work, "capture.wav")
        pipe = "|%s %s --pace %s" % (sys.executable, os.path.abspath(__file__), capture)
        environment = dict(os.environ, ORVEL_SOUND_PIPE=pipe)
    result = subprocess.run(args.command, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            env=environment)
    output = result.stdout.decode("utf-8", "replace")
    print(output)
    if result.returncode != 0:
        print("check_sound_capture: the program exited with status %d" % result.returncode)
        return 1
    time.sleep(1)  # the pacer writes the last of the stream
    marks = {}
    for line in output.splitlines():
        words = line.split()
        if len(words) == 4 and words[0] == "mark":
            marks[words[1]] = (int(words[2]), int(words[3]))
    if args.sdl_disk:
        left = left_channel_s16(capture)
        heard = onset_ms(left)
        if heard is None:
            print("check_sound_capture: nothing was heard")
            return 1
        shift = heard - marks["tone"][0]
        print("sdl disk capture: %.0f ms, the first tone heard %.0f ms after its mark" % (len(left) * 1000.0 / RATE, shift))
        marks = {name: (int(a + shift), int(b + shift)) for name, (a, b) in marks.items()}
    else:
        left = left_channel(capture)
    failures = []

    tone = window(left, *marks["tone"])
    f440 = power(tone, 440)
    print("tone: rms %.3f, 440 Hz at %.3f" % (rms(tone), f440))
    if not 0.4 < f440 < 0.6 or power(tone, 660) > 0.05:
        failures.append("the tone is not a 440 Hz sine of half amplitude")

    two = window(left, *marks["two"])
    both = (power(two, 440), power(two, 660))
    print("two: 440 Hz at %.3f, 660 Hz at %.3f" % both)
    if not all(0.4 < p < 0.6 for p in both):
        failures.append("the two sounds are not both heard")

    start, end = marks["fade"]
    levels = [rms(window(left, start + i * 250, start + (i + 1) * 250, 20)) for i in range(4)]
    # The fade is stepped by the program's frames and the feeder writes ahead of the device, so
    # on a loaded machine its last steps may reach the capture up to a tenth of a second late.
    # The quiet stretch runs up to the music's start.
    after = rms(window(left, end + 100, marks["music"][0], 20))
    print("fade: %s, then %.4f" % (" ".join("%.3f" % v for v in levels), after))
    if not all(a > b for a, b in zip(levels, levels[1:])) or after > 0.002 or levels[0] < 0.1:
        failures.append("the fade does not fall steadily to silence")

    # The quarter-second music loops about seven times inside its window, so a gap at the loop
    # point shows at every turn. One short drop-out alone is the capture path under load (Wine's
    # device thread late on a busy machine; the engine's ring would replay old music, not silence).
    music = window(left, *marks["music"])
    quiet = longest = gaps = 0
    for v in music:
        quiet = quiet + 1 if abs(v) < 0.01 else 0
        longest = max(longest, quiet)
        gaps += quiet == 49
    print("music: 320 Hz at %.3f, longest quiet run %d samples, %d runs over 48"
          % (power(music, 320), longest, gaps))
    if power(music, 320) < 0.4 or gaps > 1:
        failures.append("the music does not loop without a gap")

    silence = window(left, *marks["silence"])
    print("silence: rms %.5f" % rms(silence))
    if rms(silence) > 0.001:
        failures.append("sound is heard after stop")

    if "chain-first" not in marks:  # the SDL build's program stops after the silence
        for failure in failures:
            print("check_sound_capture: " + failure)
        return 1 if failures else 0

    # A chained Ogg file streams from its first link: 440 Hz, then 660 Hz.
    chain = [window(left, *marks[name]) for name in ("chain-first", "chain-second")]
    heard = [(power(part, 440), power(part, 660)) for part in chain]
    print("chain: first 440 Hz at %.3f, 660 Hz at %.3f; second 440 Hz at %.3f, 660 Hz at %.3f"
          % (heard[0] + heard[1]))
    if not (heard[0][0] > 0.3 and heard[0][1] < 0.05 and heard[1][1] > 0.3 and heard[1][0] < 0.05):
        failures.append("the chained Ogg file does not play its links in order")

    # Music paused through a re-initialisation of the sound (the device is closed and opened
    # again) stays silent, and plays when resumed.
    paused, resumed = window(left, *marks["paused"]), window(left, *marks["resumed"])
    print("paused: rms %.5f; resumed: 320 Hz at %.3f" % (rms(paused), power(resumed, 320)))
    if rms(paused) > 0.001 or power(resumed, 320) < 0.4:
        failures.append("paused music is heard after the re-initialisation, or not after resuming")

    # A play list whose second entry is at 22,050 Hz: that entry is left out, so the 440 Hz entry
    # loops and nothing plays an octave high (the 660 Hz tone at twice its rate is 1320 Hz).
    play_list = window(left, *marks["list"])
    print("list: 440 Hz at %.3f, 1320 Hz at %.3f, 660 Hz at %.3f"
          % (power(play_list, 440), power(play_list, 1320), power(play_list, 660)))
    if power(play_list, 440) < 0.4 or power(play_list, 1320) > 0.05 or power(play_list, 660) > 0.05:
        failures.append("the play list does not play its first entry alone at its own rate")

    # The countdown: four beeps of 0.3 s, each heard once at half amplitude. A delayed start that
    # also started a copy a frame later is one beep at twice the level (or a fifth beep). The beeps
    # are 0.7 s apart, so a short drop-out of the capture path on a loaded machine (it bridges gaps
    # under 0.1 s) neither splits a beep nor passes for a doubled one; it only lowers a level.
    start, end = marks["countdown"]
    countdown = window(left, start, end + 100, 0)
    beeps = bursts(countdown)
    levels = [power(countdown[a + (b - a) // 4:b - (b - a) // 4], 440) for a, b in beeps]
    print("countdown: %d beeps, %s ms long, 440 Hz at %s" % (
        len(beeps), " ".join("%.0f" % ((b - a) * 1000.0 / RATE) for a, b in beeps),
        " ".join("%.3f" % v for v in levels)))
    if len(beeps) != 4 or not all(0.3 < v < 0.6 for v in levels) or not all(
            200 < (b - a) * 1000.0 / RATE < 350 for a, b in beeps):
        failures.append("the countdown is not four beeps, each heard once")

    for failure in failures:
        print("check_sound_capture: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

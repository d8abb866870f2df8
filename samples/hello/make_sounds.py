#!/usr/bin/env python3
"""Writes the sample's sounds into a folder: sfx/click.wav (a short falling blip) and the music,
music/loop.ogg (a four-second arpeggio that loops without a seam; through oggenc when it is
installed, else music/loop.wav). Nothing of it is kept in the source tree."""
import math
import os
import shutil
import struct
import subprocess
import sys
import wave

RATE = 44100


def write_wav(path, samples, channels=1):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples))


def click():
    frames = int(0.12 * RATE)
    return [0.6 * math.exp(-i / (0.03 * RATE)) * math.sin(2 * math.pi * (1400 - 6000 * i / RATE) * i / RATE)
            for i in range(frames)]


def music():
    # Sixteen notes of a quarter second each; every note starts and ends at zero, so the loop
    # point is as smooth as any other note boundary.
    notes = [220.0, 277.18, 329.63, 440.0, 329.63, 277.18, 246.94, 311.13,
             369.99, 493.88, 369.99, 311.13, 196.0, 246.94, 293.66, 392.0]
    out = []
    length = RATE // 4
    for frequency in notes:
        for i in range(length):
            envelope = min(1.0, i / 400.0) * min(1.0, (length - i) / 400.0)
            left = 0.25 * envelope * math.sin(2 * math.pi * frequency * i / RATE)
            right = 0.25 * envelope * math.sin(2 * math.pi * frequency * 1.5 * i / RATE)
            out += [left, right]
    return out


def main():
    folder = sys.argv[1]
    write_wav(os.path.join(folder, "sfx", "click.wav"), click())
    source = os.path.join(folder, "loop-source.wav")
    write_wav(source, music(), channels=2)
    os.makedirs(os.path.join(folder, "music"), exist_ok=True)
    for stale in ("loop.ogg", "loop.wav"):
        if os.path.exists(os.path.join(folder, "music", stale)):
            os.remove(os.path.join(folder, "music", stale))
    if shutil.which("oggenc"):
        subprocess.run(["oggenc", "-Q", "-q", "4", "-o", os.path.join(folder, "music", "loop.ogg"), source], check=True)
    else:
        shutil.copy(source, os.path.join(folder, "music", "loop.wav"))
    os.remove(source)


if __name__ == "__main__":
    main()

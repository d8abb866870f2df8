#!/usr/bin/env python3
"""Draws and synthesises the showcase's art and sound into a folder at build time; nothing of it is
kept in the source tree.

  make_assets.py OUT FRAMES

OUT receives sprites/ship.png, sprites/saucer.png, sprites/dart.png, sprites/shot.png (RGBA PNG),
sprites/nebula.jpg (the play field's backdrop, JPEG through tools/jpeg.py), sfx/shot.wav,
sfx/boom.wav, sfx/start.wav, and the music: music/title.ogg and the in-game play list
music/game.mpl of music/game1.ogg and music/game2.ogg (named as the game reads them, assets/music/...) (through oggenc; each long enough to be
streamed). FRAMES receives boom_0000.png .. boom_0007.png, the explosion that orvel-bms packs.
"""
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import wave
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import jpeg  # noqa: E402

RATE = 44100


def write_png(path, width, height, pixel):
    """An 8-bit RGBA PNG; pixel(x, y) gives (r, g, b, a)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def ship(x, y):
    """The player's ship, 40 x 40: a cyan arrowhead with a white cockpit."""
    cx, top = 19.5, 2
    half = (y - top) * 0.5
    if y < top or y > 37 or abs(x - cx) > half:
        return (0, 0, 0, 0)
    if y > 30 and abs(x - cx) < 5:
        return (0, 0, 0, 0)  # the notch between the engines
    if (x - cx) ** 2 + (y - 20) ** 2 < 16:
        return (235, 250, 255, 255)
    return (0, 220, 255, 255)


def saucer(x, y):
    """The first enemy, 36 x 36: a magenta saucer with a pale dome."""
    dx, dy = (x - 17.5) / 17, (y - 20) / 8
    if dx * dx + dy * dy <= 1:
        return (240, 60, 200, 255)
    dx, dy = (x - 17.5) / 8, (y - 13) / 8
    if dx * dx + dy * dy <= 1 and y <= 15:
        return (255, 200, 240, 255)
    return (0, 0, 0, 0)


def dart(x, y):
    """The second enemy, 36 x 36: a green diamond with a dark core."""
    d = abs(x - 17.5) / 17 + abs(y - 17.5) / 17
    if d > 1:
        return (0, 0, 0, 0)
    if d < 0.3:
        return (20, 80, 20, 255)
    return (90, 240, 90, 255)


def shot(x, y):
    """A shot, 6 x 16: a yellow bolt, white in its middle."""
    return (255, 255, 200, 255) if 2 <= x <= 3 else (255, 230, 60, 255)


def nebula(x, y):
    """The backdrop, 320 x 240: dark blue with violet clouds and a few stars."""
    u, v = x / 320.0, y / 240.0
    cloud = (math.sin(u * 9 + math.sin(v * 7)) + math.sin(v * 11 + math.cos(u * 5) * 2) + 2) / 4
    cloud = cloud ** 3
    star = 255 if (x * 7919 + y * 104729) % 997 == 0 else 0
    r = min(255, int(10 + 90 * cloud) + star)
    g = min(255, int(8 + 30 * cloud) + star)
    b = min(255, int(30 + 120 * cloud) + star)
    return (r, g, b)


def boom(step):
    """Explosion frame step of 8, 64 x 64: an orange ball that grows into a fading ring."""
    radius = 6 + step * 3.5
    width = max(2.0, radius * (0.9 - step * 0.1))
    fade = 1.0 - step / 8.0

    def pixel(x, y):
        d = math.hypot(x - 31.5, y - 31.5)
        inside = radius - width <= d <= radius
        if not inside:
            return (0, 0, 0, 0)
        heat = (radius - d) / width
        return (255, int(120 + 130 * heat), int(40 * heat), int(255 * fade))
    return pixel


def write_wav(path, samples, channels=1):
    with wave.open(path, "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples))


def shot_sound():
    n = int(0.15 * RATE)
    return [0.5 * math.exp(-i / (0.04 * RATE)) * math.sin(2 * math.pi * (1800 - 9000 * i / RATE) * i / RATE)
            for i in range(n)]


def boom_sound():
    generator = random.Random(7)
    n, low = int(0.6 * RATE), 0.0
    out = []
    for i in range(n):
        low += (generator.uniform(-1, 1) - low) * 0.08  # noise through a one-pole low pass
        out.append(1.6 * low * math.exp(-i / (0.15 * RATE)))
    return out


def start_sound():
    out = []
    for frequency in (523.25, 659.25, 783.99, 1046.5):
        n = int(0.09 * RATE)
        out += [0.4 * min(1, (n - i) / 300.0) * math.sin(2 * math.pi * frequency * i / RATE) for i in range(n)]
    return out


def music(notes, bass, note_seconds):
    """Stereo music: an arpeggio on the left and right with a bass below; every note starts and
    ends at zero, so the track loops without a click."""
    out = []
    length = int(RATE * note_seconds)
    for index, frequency in enumerate(notes):
        low = bass[index * len(bass) // len(notes)]
        for i in range(length):
            t = i / RATE
            envelope = min(1.0, i / 300.0) * min(1.0, (length - i) / 300.0)
            tone = math.sin(2 * math.pi * frequency * t) + 0.3 * math.sin(4 * math.pi * frequency * t)
            bass_tone = 0.5 * math.sin(2 * math.pi * low * t)
            out += [0.2 * envelope * (tone + bass_tone), 0.2 * envelope * (0.8 * tone + bass_tone)]
    return out


def write_music(folder, name, samples):
    source = os.path.join(folder, name + "-source.wav")
    write_wav(source, samples, channels=2)
    target = os.path.join(folder, name + ".ogg")
    if not shutil.which("oggenc"):
        sys.exit("make_assets: oggenc (Debian's vorbis-tools) is needed for the music")
    subprocess.run(["oggenc", "-Q", "-q", "3", "-o", target, source], check=True)
    os.remove(source)


def main():
    out, frames = sys.argv[1], sys.argv[2]
    for folder in ("sprites", "sfx", "music"):
        os.makedirs(os.path.join(out, folder), exist_ok=True)
    os.makedirs(frames, exist_ok=True)
    write_png(os.path.join(out, "sprites", "ship.png"), 40, 40, ship)
    write_png(os.path.join(out, "sprites", "saucer.png"), 36, 36, saucer)
    write_png(os.path.join(out, "sprites", "dart.png"), 36, 36, dart)
    write_png(os.path.join(out, "sprites", "shot.png"), 6, 16, shot)
    jpeg.write_jpeg(os.path.join(out, "sprites", "nebula.jpg"), 320, 240, nebula)
    for step in range(8):
        write_png(os.path.join(frames, "boom_%04d.png" % step), 64, 64, boom(step))
    write_wav(os.path.join(out, "sfx", "shot.wav"), shot_sound())
    write_wav(os.path.join(out, "sfx", "boom.wav"), boom_sound())
    write_wav(os.path.join(out, "sfx", "start.wav"), start_sound())
    a, cs, e, g = 220.0, 277.18, 329.63, 392.0
    write_music(os.path.join(out, "music"), "title", music([a, cs, e, a * 2, e, cs, a, e] * 2, [110.0, 82.41], 0.3))
    write_music(os.path.join(out, "music"), "game1",
                music([a, e, a * 2, e, g, e, a * 2, g] * 2, [110.0, 98.0, 87.31, 82.41], 0.18))
    write_music(os.path.join(out, "music"), "game2",
                music([cs * 2, a * 2, e * 2, a * 2, g, e, cs, e] * 2, [110.0, 146.83, 130.81, 110.0], 0.18))
    with open(os.path.join(out, "music", "game.mpl"), "w") as playlist:
        playlist.write("assets/music/game1.ogg\nassets/music/game2.ogg\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the frames of the sample's animation into a folder: coin_0000.png to coin_0011.png, a
gold coin turning about its upright axis in 12 steps of 30 degrees (64 x 64, RGBA). Both faces
look the same, so a frame and its mirror in the turn (1 and 11, 2 and 10, ...) are equal; orvel-bms
stores each such pair once. Nothing of it is kept in the source tree.

  make_frames.py FOLDER
"""
import math
import os
import struct
import sys
import zlib

SIDE = 64
FRAMES = 12
GOLD = (240, 190, 40)
RIM = (150, 100, 10)


def png(width, height, rows):
    """An 8-bit RGBA PNG from rows of bytes (4 per pixel)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def coin(step):
    """The coin at step 0..11: an ellipse as tall as the frame whose width follows the turn."""
    radius = SIDE / 2 - 2
    half_width = max(1.5, radius * abs(math.cos(math.pi * step / FRAMES)))
    rows = []
    for y in range(SIDE):
        row = bytearray()
        for x in range(SIDE):
            dx = (x + 0.5 - SIDE / 2) / half_width
            dy = (y + 0.5 - SIDE / 2) / radius
            d = dx * dx + dy * dy
            if d > 1.0:
                row += bytes(4)
            elif d > 0.7:
                row += bytes(RIM + (255,))
            else:
                row += bytes(GOLD + (255,))
        rows.append(bytes(row))
    return png(SIDE, SIDE, rows)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for step in range(FRAMES):
        with open(os.path.join(folder, "coin_%04d.png" % step), "wb") as out:
            out.write(coin(step))


if __name__ == "__main__":
    main()

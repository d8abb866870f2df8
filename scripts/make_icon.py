#!/usr/bin/env python3
"""Draws the runtime's window icon and writes it as a Windows .ico file with a 16x16 and a 32x32
image (32-bit colour with alpha): a white ring with an amber dot on a rounded teal square.

  make_icon.py <out.ico>
"""
import struct
import sys

TEAL = (24, 110, 128)
WHITE = (250, 250, 250)
AMBER = (245, 170, 40)


def colour_at(u, v):
    """The colour and coverage of the point (u, v) of the unit square, or None outside."""
    # Rounded square: corners of radius 0.2.
    r = 0.2
    cx = min(max(u, r), 1 - r)
    cy = min(max(v, r), 1 - r)
    if (u - cx) ** 2 + (v - cy) ** 2 > r * r:
        return None
    d = ((u - 0.5) ** 2 + (v - 0.5) ** 2) ** 0.5
    if 0.22 <= d <= 0.36:
        return WHITE
    if (u - 0.5) ** 2 + (v - 0.5) ** 2 <= 0.09 ** 2:
        return AMBER
    return TEAL


def image(size):
    """BGRA rows, top row first, each pixel averaged over 4x4 samples."""
    rows = []
    samples = 4
    for y in range(size):
        row = bytearray()
        for x in range(size):
            total = [0, 0, 0]
            covered = 0
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((x + (sx + 0.5) / samples) / size, (y + (sy + 0.5) / samples) / size)
                    if c is None:
                        continue
                    covered += 1
                    for i in range(3):
                        total[i] += c[i]
            if covered:
                rgb = [t // covered for t in total]
                alpha = covered * 255 // (samples * samples)
            else:
                rgb, alpha = [0, 0, 0], 0
            row += bytes((rgb[2], rgb[1], rgb[0], alpha))
        rows.append(bytes(row))
    return rows


def icon_entry_data(size):
    rows = image(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(reversed(rows))  # bottom-up
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # alpha decides; the AND mask is all opaque
    return header + pixels + mask


def main():
    sizes = [16, 32]
    blobs = [icon_entry_data(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, blob in zip(sizes, blobs):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    out += b"".join(blobs)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Checks orvel-bms end to end: numbered PNG frames into a sequence file, and its failures.

  check_orvel_bms.py -- <command to run orvel-bms...>
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib


def png(width, height, rgba):
    """A PNG of one colour, 8-bit RGBA."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    rows = b"".join(b"\0" + bytes(rgba) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def main():
    tool = sys.argv[sys.argv.index("--") + 1:]
    work = tempfile.mkdtemp(prefix="orvel-bms-")
    failures = []

    def run(*arguments):
        return subprocess.run(tool + list(arguments), cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def expect(condition, what):
        if not condition:
            failures.append(what)

    def write(name, data):
        os.makedirs(os.path.dirname(os.path.join(work, name)), exist_ok=True)
        open(os.path.join(work, name), "wb").write(data)

    # Frames 1..5 (the search skips the missing 0000), frame 4 equal to frame 2; 0009 is past the
    # run's end (more than 5 misses) and is left out.
    colours = {1: (255, 0, 0, 255), 2: (0, 255, 0, 255), 3: (0, 0, 255, 255), 4: (0, 255, 0, 255), 5: (9, 9, 9, 128)}
    for number, colour in colours.items():
        write("art/walk_%04d.png" % number, png(20, 10, colour))
    write("art/walk_0012.png", png(20, 10, (1, 2, 3, 255)))
    made = run("art/walk_*.png", "walk.bms")
    expect(made.returncode == 0, "a good sequence failed: %r" % made.stderr)
    expect(b"5 frames, 4 unique, atlas 32x64, packing efficiency 39.1%" in made.stdout, "summary: %r" % made.stdout)
    data = open(os.path.join(work, "walk.bms"), "rb").read() if os.path.exists(os.path.join(work, "walk.bms")) else b""
    expect(data[:13] == b"OV_Bm_Seq_v1\0", "magic: %r" % data[:13])
    if len(data) > 33 + 5 * 32 + 8:
        count = struct.unpack_from("<i", data, 13)[0]
        expect(count == 5 and data[17:21] == b"RGBA" and data[21:29] == b"ATLAS\0\0\0", "header: %r" % data[13:33])
        entries = [struct.unpack_from("<iiif4f", data, 33 + 32 * i) for i in range(5)]
        expect([e[2] for e in entries] == [1, 2, 3, 4, 5], "frame numbers: %r" % [e[2] for e in entries])
        expect(all(e[0] == 20 and e[1] == 10 and e[3] == 30.0 for e in entries), "sizes and rates: %r" % entries)
        expect(entries[3][4:] == entries[1][4:], "the duplicate frame does not share its original's place")
        tail = 33 + 5 * 32
        expect(data[tail:tail + 4] == b"PNG\0", "encoding: %r" % data[tail:tail + 4])
        length = struct.unpack_from("<I", data, tail + 4)[0]
        expect(length == len(data) - tail - 8 and data[tail + 8:tail + 16] == b"\x89PNG\r\n\x1a\n",
               "the atlas PNG's length %d of %d bytes" % (length, len(data) - tail - 8))

    missing = run("art/none_*.png", "none.bms")
    expect(missing.returncode == 1 and b"Bitmap files 'res://none_*.png' not found." in missing.stderr,
           "missing frames: %d %r" % (missing.returncode, missing.stderr))
    expect(not os.path.exists(os.path.join(work, "none.bms")), "a file was written for missing frames")

    write("big/wide_0000.png", png(3000, 2, (1, 2, 3, 255)))
    big = run("big/wide_*.png", "wide.bms")
    expect(big.returncode == 1 and b"is larger than the largest atlas" in big.stderr,
           "a frame wider than the atlas: %d %r" % (big.returncode, big.stderr))
    expect(not os.path.exists(os.path.join(work, "wide.bms")), "a file was written for a frame that does not fit")

    write("bad/broken_0000.png", b"\x89PNG\r\n\x1a\nnot really")
    broken = run("bad/broken_*.png", "broken.bms")
    expect(broken.returncode == 1 and not os.path.exists(os.path.join(work, "broken.bms")),
           "a damaged frame: %d %r" % (broken.returncode, broken.stderr))

    for arguments in [(), ("art/walk_*.png",), ("art/walk.png", "x.bms"), ("art/*_*.png", "x.bms")]:
        expect(run(*arguments).returncode == 2, "usage error %r not refused with 2" % (arguments,))

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks orvel-fontgen end to end: a bitmap-strip source with a colour effect, a TrueType source,
and its failures.

  check_orvel_fontgen.py TTF -- <command to run orvel-fontgen...>
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile


def tga(rows):
    """An uncompressed 32-bit TGA from rows of characters: '#' opaque white, else transparent."""
    width, height = len(rows[0]), len(rows)
    header = bytes([0, 0, 2]) + bytes(9) + struct.pack("<HH", width, height) + bytes([32, 0x28])
    return header + b"".join((b"\xff" * 4 if c == "#" else b"\0" * 4) for row in rows for c in row)


def glyphs(data):
    """The glyph entries of a version-6 font file: {code: (width, height, pixel bytes)}."""
    at = data.index(b"\0", 12) + 1
    count = struct.unpack_from("<i", data, at + 12)[0]
    at += 16
    found = {}
    for _ in range(count):
        code, _, _, _, kerned = struct.unpack_from("<ihhhB", data, at)
        at += 11 + (count if kerned else 0)
        width, height = struct.unpack_from("<HH", data, at)
        at += 4
        found[code] = (width, height, data[at:at + width * height * 4])
        at += width * height * 4
    return found


def main():
    ttf = sys.argv[1]
    tool = sys.argv[sys.argv.index("--") + 1:]
    work = tempfile.mkdtemp(prefix="orvel-fontgen-")
    failures = []

    def run(*arguments):
        return subprocess.run(tool + list(arguments), cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def expect(condition, what):
        if not condition:
            failures.append(what)

    def write(name, data):
        os.makedirs(os.path.dirname(os.path.join(work, name)), exist_ok=True)
        open(os.path.join(work, name), "wb").write(data if isinstance(data, bytes) else data.encode())

    def source(settings, glyph_nodes, effects=""):
        return ('<?xml version="1.0"?>\n<root><array id="settings">%s</array><array id="glyphs">%s</array>%s</root>\n'
                % (settings, glyph_nodes, '<array id="effects">%s</array>' % effects if effects else ""))

    write("fonts/strip.tga", tga(["..........", ".###.#.#..", ".###.#.#..", ".###.....#", ".###.....#"]))
    nodes = '<node id="32" span="0" spacing="4"/><node id="65"/><node id="34" span="2"/><node id="66"/>'
    write("fonts/title.xml", source('<node id="INPUT" bitmap="strip.tga"/>', nodes,
                                    '<node id="fx" color_top="#ff0000" color_bottom="#0000ff"/>'))
    made = run("fonts/title.xml", "title.mft")
    expect(made.returncode == 0, "a strip source failed: %r" % made.stderr)
    expect(b"title.mft: 256 glyphs (3 with images), size 4px, atlas 32x32" in made.stdout, "summary: %r" % made.stdout)
    data = open(os.path.join(work, "title.mft"), "rb").read() if os.path.exists(os.path.join(work, "title.mft")) else b""
    expect(data.startswith(b"GLY_Font_v6\0LATIN-1\0"), "header: %r" % data[:20])
    if data:
        a = glyphs(data).get(65)
        expect(a is not None and a[:2] == (3, 4), "glyph A: %r" % (a[:2] if a else None,))
        # Row 0 is the top of the line: the bottom colour, blue, written red, green, blue, alpha.
        expect(a is not None and a[2][:4] == bytes([0, 0, 255, 255]), "the effect's first pixel: %r" % (a[2][:4] if a else None,))

    shutil.copy(ttf, os.path.join(work, "fonts", "sans.ttf"))
    write("fonts/sans.xml", source('<node id="INPUT" ttf="sans.ttf" size_px="20"/>', ""))
    sans = run("fonts/sans.xml", "sans.mft")
    expect(sans.returncode == 0 and b"sans.mft: 256 glyphs" in sans.stdout, "a TrueType source: %r %r" % (sans.stdout, sans.stderr))

    write("fonts/lost.xml", source('<node id="INPUT" bitmap="none.tga"/>', nodes))
    lost = run("fonts/lost.xml", "lost.mft")
    expect(lost.returncode == 1 and b"Unable to open image file 'none.tga'. Make sure the file 'none.tga' exist." in lost.stderr,
           "a missing image: %d %r" % (lost.returncode, lost.stderr))
    expect(not os.path.exists(os.path.join(work, "lost.mft")), "a file was written for a failed source")
    write("fonts/short.xml", source('<node id="INPUT" bitmap="strip.tga"/>', nodes + '<node id="67"/>'))
    short = run("fonts/short.xml", "short.mft")
    expect(short.returncode == 1 and b"contains 1 glyphs LESS than the XML definition file!" in short.stderr,
           "too few glyphs in the strip: %d %r" % (short.returncode, short.stderr))
    expect(run("fonts/none.xml", "none.mft").returncode == 1, "a missing source did not fail")

    for arguments in [(), ("fonts/title.xml",), ("fonts/title.txt", "x.mft")]:
        expect(run(*arguments).returncode == 2, "usage error %r not refused with 2" % (arguments,))

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks orvel-shaderc's command line: usage errors exit 2, reading and translation failures exit 1
with "<description path>: <text>" on standard error and no file written; a good description gives
BASE.vertex and BASE.pixel for the target.

  check_orvel_shaderc.py -- <command to run orvel-shaderc...>
"""
import os
import subprocess
import sys
import tempfile

HEADER = '<?xml version="1.0" encoding="UTF-8"?>\n'


def description(arrays, revision="1"):
    return (HEADER + '<root>\n<array id="info"><node id="version" value="2" /><node id="revision" value="%s" />'
            '</array>\n%s<array id="pixel_output"><node id="color" /></array>\n</root>\n' % (revision, arrays))


def main():
    tool = sys.argv[sys.argv.index("--") + 1:]
    work = tempfile.mkdtemp(prefix="orvel-shaderc-")
    os.makedirs(os.path.join(work, "fx"))
    os.makedirs(os.path.join(work, "out"))
    failures = []

    def run(*arguments):
        return subprocess.run(tool + list(arguments), cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def expect(condition, what):
        if not condition:
            failures.append(what)

    def write(name, text):
        open(os.path.join(work, name), "wb").write(text.encode())

    write("fx/glow.xml", description('<array id="sources"><node type="vertex"><![CDATA[x]]></node>'
                                     '<node type="pixel" target="GLSL21"><![CDATA[y]]></node></array>\n'))
    write("fx/old.xml", description("", revision="0"))
    write("fx/lost.xml", description('<array id="sources"><node type="vertex" file="lost.src" />'
                                     '<node type="pixel" file="lost.src" /></array>\n'))

    for arguments in ([], ["fx/glow.xml"], ["--target", "HLSL9"], ["--target", "DX12", "fx/glow.xml"],
                      ["--target", "HLSL9", "fx/glow.xml", "--fast"], ["--target"],
                      ["--target", "HLSL9", "fx/glow.xml", "fx/old.xml"]):
        result = run(*arguments)
        expect(result.returncode == 2 and b"usage: orvel-shaderc --target NAME DESCRIPTION.xml [-o OUTDIR]" in result.stderr,
               "usage error %r: %d %r" % (arguments, result.returncode, result.stderr))

    cases = [
        (["fx/none.xml"], "fx/none.xml: File does not exist\n"),
        (["fx/old.xml"], "fx/old.xml: File is of invalid version\n"),
        (["fx/lost.xml"], "fx/lost.xml: Failed to open or read source file 'fx/lost.src'.\n"),
        (["fx/glow.xml", "--target", "HLSL11"],
         "fx/glow.xml: No pixel shader was found for target HLSL11.\n"),
        (["fx/glow.xml"], "fx/glow.xml: Error (4:1): syntax error\n"),
    ]
    for arguments, message in cases:
        result = run("--target", "GLSL21", "-o", "out", *arguments)
        expect(result.returncode == 1 and message.encode() in result.stderr,
               "%r: %d %r" % (arguments, result.returncode, result.stderr))
        for line in result.stderr.decode().splitlines():
            if line.startswith("wine-run: "):  # the emulator's own note on the exit status
                continue
            expect(line.startswith(arguments[0] + ": "), "%r: a message without the path: %r" % (arguments, line))
    expect(os.listdir(os.path.join(work, "out")) == [], "a failed run wrote %r" % os.listdir(os.path.join(work, "out")))

    # A good description: both code files per target, named after the description, in OUTDIR (made
    # with the folders above it when missing) or the current folder.
    write("fx/tint.xml", description(
        '<array id="vertex_input"><node id="position" semantic="POSITION" /><node id="color" semantic="COLOR" /></array>\n'
        '<array id="vertex_constants"><node id="world_view_proj" type="FLOAT4X4" '
        'semantic="WORLD_VIEW_PROJECTION_TRANSFORM" /></array>\n'
        '<array id="vertex_output"><node id="position" type="FLOAT4" semantic="POSITION" />'
        '<node id="color" type="FLOAT4" semantic="COLOR" /></array>\n'
        '<array id="sources"><node type="vertex"><![CDATA[\nvoid main()\n{\n'
        '\toutput.position = input.position * world_view_proj;\n\toutput.color = input.color;\n}\n]]></node>\n'
        '<node type="pixel"><![CDATA[\nvoid main()\n{\n\toutput.color = input.color;\n}\n]]></node></array>\n'))
    for target, outdir, vertex_mark, pixel_mark in (
            ("GLSL21", "built/shaders", "gl_Position = world_view_proj * _in_position;", "gl_FragColor = _vary_color;"),
            ("HLSL9", None, "struct VertexInput", "float4 _out_color : COLOR0;")):
        arguments = ["--target", target, "fx/tint.xml"] + (["-o", outdir] if outdir else [])
        result = run(*arguments)
        expect(result.returncode == 0, "%r: %d %r" % (arguments, result.returncode, result.stderr))
        folder = os.path.join(work, outdir or "")
        for suffix, mark in (("vertex", vertex_mark), ("pixel", pixel_mark)):
            path = os.path.join(folder, "tint." + suffix)
            text = open(path).read() if os.path.exists(path) else ""
            expect(mark in text, "%s: %s lacks %r:\n%s" % (target, path, mark, text))

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

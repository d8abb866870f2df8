#!/usr/bin/env python3
"""Checks that the sample's shader description translates with orvel-shaderc for HLSL9 (the
Direct3D 9 renderer) and GLSL21, and that glslangValidator (when installed) accepts both texts of
each: HLSL through its HLSL front end, GLSL 1.20 as it is. The HLSL must also stay within what
Wine's HLSL compiler takes (no texture sampling), since the sample draws with it under Wine.

  check_sample_shader.py DESCRIPTION.xml -- <command to run orvel-shaderc...>
"""
import os
import shutil
import subprocess
import sys
import tempfile

VALIDATOR = "/usr/bin/glslangValidator"


def main():
    description = os.path.abspath(sys.argv[1])
    tool = sys.argv[sys.argv.index("--") + 1:]
    base = os.path.splitext(os.path.basename(description))[0]
    work = tempfile.mkdtemp(prefix="orvel-sample-shader-")
    # The tool reads the description by a relative name, as a game's build step does.
    shutil.copy(description, os.path.join(work, base + ".xml"))
    failures = []
    for target in ("HLSL9", "GLSL21"):
        os.makedirs(os.path.join(work, target))
        result = subprocess.run(tool + ["--target", target, base + ".xml", "-o", target], cwd=work,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if result.returncode != 0:
            failures.append("%s: orvel-shaderc exit %d: %s" % (target, result.returncode, result.stdout.decode()))
            continue
        for kind, stage in (("vertex", "vert"), ("pixel", "frag")):
            path = os.path.join(work, target, base + "." + kind)
            if not os.path.exists(path):
                failures.append("%s: no %s code file" % (target, kind))
                continue
            code = open(path).read()
            if target == "HLSL9" and "tex2D" in code:
                failures.append("HLSL9 %s samples a texture, which Wine's compiler rejects" % kind)
            if not os.access(VALIDATOR, os.X_OK):
                continue
            checked = os.path.join(work, "%s-%s.%s" % (target, kind, "hlsl" if target == "HLSL9" else stage))
            shutil.copy(path, checked)
            command = [VALIDATOR] + (["-D", "-V", "-e", "main", "-S", stage, "-o", os.devnull]
                                     if target == "HLSL9" else []) + [checked]
            check = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            if check.returncode != 0:
                failures.append("%s %s rejected by glslangValidator:\n%s\n--- code ---\n%s"
                                % (target, kind, check.stdout.decode(), code))
    for failure in failures:
        print("check_sample_shader: " + failure)
    if failures:
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("check_sample_shader: %s translates for HLSL9 and GLSL21" % os.path.basename(description))
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""What both showcase checks use: running a step of the build or a run of the game, and writing
the recorded input sessions the runs replay."""
import subprocess


def run(command, cwd, failures, what, timeout=600, env=None):
    """Runs a command and returns its output; a non-zero exit is added to failures with the
    output's end."""
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout,
                            env=env)
    output = result.stdout.decode("utf-8", "replace")
    if result.returncode != 0:
        failures.append("%s: exit code %d\n%s" % (what, result.returncode, output[-4000:]))
    return output


def write_session(path, frames, records=None):
    """A recorded session of frames steps of 16 ms (the game's time runs the same however fast the
    machine is) with the record lines given per frame ("event ...", "key ...", "analog ...")."""
    records = records or {}
    with open(path, "w") as out:
        out.write("ORVEL input recording 1\n")
        for frame in range(1, frames + 1):
            out.write("frame %d 16\n" % frame)
            for line in records.get(frame, []):
                out.write(line + "\n")
        out.write("end %d\n" % frames)

#!/usr/bin/env python3
"""The Steam module under the real runtime: ORVEL_D3D9.exe runs steam_program.dll (as prog.dll)
from a fresh folder that also holds pellum.dll, the stand-in steam_api.dll, a prog.xml whose
features name STEAM, the leaderboard categories and the stand-in's state file. The case checks
the exit code, what the program logged (in order) and the stand-in's log of Steam calls.

  run_steam_program.py --case NAME --runtime EXE --program DLL --pellum DLL --steam-api DLL [--] [wrapper...]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

USER = 0x0110000180000001  # account id 2147483649: the top bit of the low word is set
FRIEND = 0x0110000100000002
STATE = ("user %d Ada\nfriend %d Bob\napp 480\nstat wins 0\nachievement ACH_WIN 0\nboard Highscores 2\n"
         "entry Highscores %d 100 9\n" % (USER, FRIEND, FRIEND))

PROG_XML = ('<?xml version="1.0"?>\n<root>\n<array id="PARAMETERS">\n<node id="APPLICATION" program_id="steam_program" '
            'name="Steam Program" developer="Tarnwick Tests" version="1.0" steam_app_id="480" '
            'features="STEAM,LEADERBOARDS,ACHIEVEMENTS,IN_APP_PURCHASES"/>\n</array>\n<array id="VARIANTS">\n<node id="WINDOWS"/>\n'
            '</array>\n</root>\n')
CATEGORIES = ('<?xml version="1.0"?>\n<root><array id="CATEGORIES"><node id="Highscores"/></array></root>\n')

# name: (command-line words, extra state, program lines in this order, Steam calls in this order,
#        program lines that must not appear)
CASES = {
    "play": ("play", "",
             ["steam_program: login 1 2147483649 (null)", "steam_program: SetStatInt=1", "steam_program: GetStatInt=5",
              "steam_program: scores 1 of 1 for Highscores",
              "steam_program: score 100 rank 1 player 2 name Bob data 9", "steam_program: submitted 4242",
              "steam_program: score 4242 rank 1 player 2147483649 name Ada data 7", "steam_program: quit at",
              "steam_program: shutdown at"],
             ["SteamAPI_RestartAppIfNecessary 480", "SteamAPI_Init",
              "SteamAPI_ISteamUserStats_RequestCurrentStats", "SteamAPI_ISteamUserStats_SetAchievement ACH_WIN",
              "SteamAPI_ISteamUserStats_SetStat wins 5", "SteamAPI_ISteamUserStats_GetStat wins",
              "SteamAPI_ISteamUserStats_UploadLeaderboardScore 1 1 4242 47",
              "SteamAPI_ISteamUserStats_DownloadLeaderboardEntries 1 0 1 10", "SteamAPI_Shutdown"],
             ["scores failed", "frame limit"]),
    "nosteam": ("nosteam", "fail init\n",
                ["steam_program: login 0 (null) Steam Init failed.", "steam_program: GetPlayerOnlineID=(null)", "steam_program: GetServerTime=(null)",
                 "steam_program: OpenStoreWithAppId=(null)", "steam_program: GameCenter=(null)",
                 "steam_program: RequestScores=0", "steam_program: GetStatInt=0", "steam_program: shutdown at"],
                ["SteamAPI_Init"],
                ["steam_program: login 1"]),
    # Events the module makes while the engine starts it reach the program with the first frames.
    "purchases": ("purchases frames=600", "",
                  ["steam_program: login 1 2147483649 (null)", "steam_program: purchases ready 1",
                   "steam_program: quit at", "steam_program: shutdown at"],
                  ["SteamAPI_Init", "SteamAPI_Shutdown"],
                  ["frame limit"]),
    "pending": ("pending", "persona never\nfail io UploadLeaderboardScore 10\n",
                ["steam_program: submitted 77", "steam_program: quit at", "steam_program: shutdown at"],
                ["SteamAPI_ISteamUserStats_UploadLeaderboardScore", "SteamAPI_Shutdown"],
                ["frame limit"]),
}
SHUTDOWN_LIMIT_MS = 15000


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--runtime", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--pellum", required=True)
    parser.add_argument("--steam-api", required=True)
    parser.add_argument("wrapper", nargs="*")
    args = parser.parse_args()
    words, extra_state, ordered, calls, forbidden = CASES[args.case]

    work = tempfile.mkdtemp(prefix="orvel-steam-")
    runtime = os.path.join(work, os.path.basename(args.runtime))
    shutil.copy2(args.runtime, runtime)
    shutil.copy2(args.program, os.path.join(work, "prog.dll"))
    shutil.copy2(args.pellum, os.path.join(work, "pellum.dll"))
    shutil.copy2(args.steam_api, os.path.join(work, "steam_api.dll"))
    os.makedirs(os.path.join(work, "leaderboards"))
    files = {"prog.xml": PROG_XML, "leaderboards/leaderboards.xml": CATEGORIES, "steam_state.txt": STATE + extra_state}
    for name, content in files.items():
        with open(os.path.join(work, name), "w") as out:
            out.write(content)
    environment = dict(os.environ)
    environment["ORVEL_STEAM_STATE"] = windows_path(os.path.join(work, "steam_state.txt"))
    environment["ORVEL_STEAM_LOG"] = windows_path(os.path.join(work, "steam_calls.txt"))

    command = args.wrapper + [runtime, "-unattended", "-headless"] + words.split()
    started = time.monotonic()
    result = subprocess.run(command, cwd=work, env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            timeout=150)
    seconds = time.monotonic() - started
    output = result.stdout.decode("utf-8", "replace")
    calls_path = os.path.join(work, "steam_calls.txt")
    steam_calls = open(calls_path).read() if os.path.exists(calls_path) else ""

    failures = []
    if result.returncode != 0:
        failures.append("exit code %d, expected 0" % result.returncode)
    position = 0
    for text in ordered:
        found = output.find(text, position)
        if found < 0:
            failures.append("missing (in this order): %r" % text)
        else:
            position = found + len(text)
    for text in forbidden:
        if text in output:
            failures.append("must not appear: %r" % text)
    position = 0
    for call in calls:
        found = steam_calls.find(call, position)
        if found < 0:
            failures.append("Steam call missing (in this order): %r" % call)
        else:
            position = found + len(call)
    lines = steam_calls.splitlines()
    if "SteamAPI_Shutdown" in lines and lines[-1] != "SteamAPI_Shutdown":
        failures.append("Steam was called after SteamAPI_Shutdown: %r" % lines[lines.index("SteamAPI_Shutdown") + 1:])
    if args.case == "nosteam" and any(not line.startswith("SteamAPI_") for line in lines):
        failures.append("Steam interfaces were used although SteamAPI_Init failed")
    if args.case == "pending":
        if "SteamAPI_ISteamFriends_RequestUserInformation" not in steam_calls:
            failures.append("no player's name was waited for at the quit")
        quit_at = re.search(r"steam_program: quit at (-?\d+)", output)
        shutdown_at = re.search(r"steam_program: shutdown at (-?\d+)", output)
        if quit_at and shutdown_at and int(shutdown_at.group(1)) - int(quit_at.group(1)) > SHUTDOWN_LIMIT_MS:
            failures.append("shutdown took %d ms" % (int(shutdown_at.group(1)) - int(quit_at.group(1))))
    if failures:
        print(output)
        print("--- Steam calls (without SteamAPI_RunCallbacks) ---")
        print("\n".join(line for line in lines if line != "SteamAPI_RunCallbacks"))
        for failure in failures:
            print("run_steam_program: " + failure)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("run_steam_program: %s passed (%.1f s)" % (args.case, seconds))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env bash
# Sets up the machine, builds the native desktop runtime (orvel: SDL2 window, OpenGL 2.1, SDL2
# audio) and the bundled sample as prog.so, and runs it with the sample's files beside it. Uses
# DISPLAY when set, else starts an Xvfb of its own (Mesa's llvmpipe draws). Arguments go to the
# runtime's command line; without any, the sample runs unattended for 600 frames
# ("-unattended -frames 600"). With --screenshot FILE the last frame is also written to FILE.
set -uo pipefail

ORVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ORVEL_ROOT"
. scripts/common.sh
orvel_setup >/dev/null || exit 1

cmake --preset native >/dev/null && cmake --build build/native --target orvel prog || exit 1

game="$ORVEL_ROOT/build/native/run"
built=build/native/samples/hello
mkdir -p "$game"
cp build/native/core/orvel "$built/prog.so" samples/hello/prog.xml samples/hello/sprite.png "$game/"
cp -r "$built/sfx" "$built/music" "$built/shaders" samples/hello/fonts samples/hello/leaderboards "$game/"
# The caption font and the animation that orvel-fontgen and orvel-bms made during the build.
cp -r "$built/fonts" "$built/anim" "$game/"
# The TrueType font that completes fonts and draws the console (Debian's fonts-dejavu-core).
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$game/global.ttf"

if [ -z "${DISPLAY:-}" ]; then
  trap '[ -n "${ORVEL_XVFB:-}" ] && kill "$ORVEL_XVFB" 2>/dev/null' EXIT
  orvel_start_xvfb || exit 1
fi

screenshot=""
if [ "${1:-}" = "--screenshot" ]; then
  screenshot=$2
  shift 2
fi
[ $# -gt 0 ] || set -- -unattended -frames 600
[ -z "$screenshot" ] || set -- "$@" -screenshot desktop-frame.png
echo "run_desktop: $game/orvel $* (prog.so: the 'hello' sample)"
(cd "$game" && ./orvel "$@")
status=$?
[ -z "$screenshot" ] || cp "$game/desktop-frame.png" "$screenshot" || status=1
exit $status

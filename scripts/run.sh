#!/usr/bin/env bash
# The main command: sets up the machine, makes the SDK in build/sdk (scripts/make_sdk.sh: the
# runtime, the Steam module and the tools of both builds), builds the showcase game
# (samples/showcase) against that SDK alone for Windows, as any game outside the engine's tree is
# built, and runs it under Wine from its staged folder (build/showcase-win32/stage). Uses DISPLAY
# when set, else starts an Xvfb of its own. Arguments go to the runtime's command line; without
# any, the game runs unattended for 1200 frames ("-unattended -frames 1200": its title, then the
# attract mode, in which it plays itself). scripts/run_hello.sh runs the bundled sample instead.
set -uo pipefail

ORVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ORVEL_ROOT"
. scripts/common.sh
orvel_setup || exit 1

sdk="$ORVEL_ROOT/build/sdk"
game="$ORVEL_ROOT/build/showcase-win32"
scripts/make_sdk.sh "$sdk" || exit 1
cmake -S samples/showcase -B "$game" -DCMAKE_PREFIX_PATH="$sdk" \
  -DCMAKE_TOOLCHAIN_FILE="$sdk/lib/cmake/Orvel/orvel-mingw32.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null &&
  cmake --build "$game" || exit 1

if [ -z "${DISPLAY:-}" ]; then
  trap '[ -n "${ORVEL_XVFB:-}" ] && kill "$ORVEL_XVFB" 2>/dev/null' EXIT
  orvel_start_xvfb || exit 1
fi

[ $# -gt 0 ] || set -- -unattended -frames 1200
echo "run: $game/stage/ORVEL_D3D9.exe $* (prog.dll: the showcase, Starfall)"
cd "$game/stage" && "$ORVEL_ROOT/scripts/wine-run.sh" --prefix "$ORVEL_ROOT/build/win32/wineprefix" ./ORVEL_D3D9.exe "$@"
status=$?
WINEPREFIX="$ORVEL_ROOT/build/win32/wineprefix" wineserver -w
exit $status

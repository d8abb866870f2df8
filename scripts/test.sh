#!/usr/bin/env bash
# Sets up the machine (scripts/setup.sh), builds everything and runs every test:
#   native-asan  clang, AddressSanitizer + UndefinedBehaviorSanitizer, short libFuzzer runs
#   native-tsan  ThreadSanitizer
#   desktop      the native desktop runtime (SDL2 window, OpenGL on Mesa, SDL audio) under the Xvfb
#   win32        the Windows build; its tests run under Wine with one Xvfb for the whole run
#   sdk          the SDK made from both builds; the game template and the showcase built against it
#                alone and run (the showcase under Wine: its frames, sound and kept files)
# Exits non-zero when any build or test fails; every suite runs either way.
set -uo pipefail

ORVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ORVEL_ROOT"
. scripts/common.sh
started=$(date +%s)
stage() { printf '\n=== %s (%ds)\n' "$1" $(($(date +%s) - started)); }

stage "set-up"
orvel_setup || exit 1

failed=()
suite() {  # suite <preset> [ctest arguments...]
  local preset=$1; shift
  stage "$preset: build"
  if ! cmake --preset "$preset" >/dev/null || ! cmake --build "build/$preset"; then
    failed+=("$preset (build)")
    return
  fi
  stage "$preset: tests"
  (cd "build/$preset" && ctest --output-on-failure "$@") || failed+=("$preset (tests)")
}

jobs=$(nproc)
# The desktop tests need the X server; they run in their own stage below.
suite native-asan -j "$jobs" -LE desktop
suite native-tsan -j "$jobs" -LE desktop

# One X server for every Windows program of the run.
cleanup() {
  WINEPREFIX="$ORVEL_ROOT/build/win32/wineprefix" wineserver -k >/dev/null 2>&1 || true
  [ -n "${ORVEL_XVFB:-}" ] && kill "$ORVEL_XVFB" 2>/dev/null
}
trap cleanup EXIT
orvel_start_xvfb || failed+=("Xvfb")

# The native desktop runtime on that X server (Mesa's llvmpipe), one program at a time: the
# frame checks read the shared screen.
stage "desktop: tests"
(cd build/native-asan && ctest --output-on-failure -L desktop -j 1) || failed+=("desktop (tests)")

# Wine programs run one at a time: the frame checks read the shared screen. The sample's input
# test also replays its Windows recording with the native headless runtime of this build.
export ORVEL_NATIVE_BUILD="$ORVEL_ROOT/build/native-asan"
suite win32 -j 1

# The SDK: the game template builds against an installed SDK alone, natively and for Windows, and
# runs (under Wine with a screenshot whose regions are checked); the showcase builds the same way
# and runs twice under Wine (its title and play frames, its sound, what the second run finds).
stage "sdk"
sdk=$(mktemp -d /tmp/orvel-sdk-XXXXXX)
sdk_failed=0
if ! scripts/make_sdk.sh "$sdk"; then
  failed+=("sdk")
  sdk_failed=1
else
  python3 tests/sdk/check_sdk.py --sdk "$sdk" --source-root "$ORVEL_ROOT" --wine-runner "$ORVEL_ROOT/scripts/wine-run.sh" \
    --wine-prefix "$ORVEL_ROOT/build/win32/wineprefix" || { failed+=("sdk (template)"); sdk_failed=1; }
  python3 tests/showcase/check_showcase.py --sdk "$sdk" --source-root "$ORVEL_ROOT" \
    --wine-runner "$ORVEL_ROOT/scripts/wine-run.sh" --wine-prefix "$ORVEL_ROOT/build/win32/wineprefix" ||
    { failed+=("sdk (showcase)"); sdk_failed=1; }
fi
[ "$sdk_failed" = 0 ] && rm -rf "$sdk"

stage "done"
if [ ${#failed[@]} -gt 0 ]; then
  printf 'FAILED: %s\n' "${failed[@]}"
  exit 1
fi
echo "all builds and tests passed"

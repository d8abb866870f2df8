#!/usr/bin/env bash
# Makes the ORVEL SDK in PREFIX: sets the machine up (scripts/setup.sh), builds the runtime, the
# Steam module and the tools in the Windows build and the native build, and installs both there
# (cmake --install; the layout is in cmake/OrvelInstall.cmake):
#   scripts/make_sdk.sh ~/orvel-sdk
# A game then builds against it alone: copy PREFIX/share/orvel/template and follow its CMakeLists.txt.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: scripts/make_sdk.sh PREFIX" >&2
  exit 2
fi
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
ORVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ORVEL_ROOT"
. scripts/common.sh
orvel_setup >/dev/null || { echo "make_sdk: set-up failed (run scripts/setup.sh to see why)" >&2; exit 1; }

tools="orvel-pak orvel-db orvel-shaderc orvel-bms orvel-fontgen"
cmake --preset native >/dev/null
native="orvel_headless $tools"
# The desktop runtime too, where SDL2 and libepoxy let the native build make it.
if cmake --build build/native --target help | grep -q '^orvel:'; then native="$native orvel"; fi
cmake --build build/native --target $native
cmake --install build/native --prefix "$prefix" >/dev/null
cmake --preset win32 >/dev/null
cmake --build build/win32 --target ORVEL_D3D9 pellum $tools
cmake --install build/win32 --prefix "$prefix" >/dev/null
echo "make_sdk: the SDK is in $prefix"

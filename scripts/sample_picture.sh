#!/usr/bin/env bash
# Makes the README's pictures of the sample: runs it as scripts/run_hello.sh does, for 90 frames, and
# keeps the last one (the runtime's -screenshot switch) as docs/sample-frame.png; with --desktop,
# runs it natively as scripts/run_desktop.sh does and keeps docs/sample-frame-desktop.png.
set -euo pipefail
ORVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ORVEL_ROOT"
if [ "${1:-}" = "--desktop" ]; then
  scripts/run_desktop.sh --screenshot docs/sample-frame-desktop.png -unattended -frames 90
  echo "sample_picture: docs/sample-frame-desktop.png is frame 90 of the sample in the desktop runtime"
  exit 0
fi
rm -f build/win32/run/sample-frame.png
scripts/run_hello.sh -unattended -frames 90 -screenshot sample-frame.png@90
cp build/win32/run/sample-frame.png docs/sample-frame.png
echo "sample_picture: docs/sample-frame.png is frame 90 of the sample"

#!/usr/bin/env bash
# Makes the README's picture of the sample: runs it as scripts/run_hello.sh does, for 90 frames, and
# keeps the last one (the runtime's -screenshot switch) as docs/sample-frame.png.
set -euo pipefail
ORVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ORVEL_ROOT"
rm -f build/win32/run/sample-frame.png
scripts/run_hello.sh -unattended -frames 90 -screenshot sample-frame.png@90
cp build/win32/run/sample-frame.png docs/sample-frame.png
echo "sample_picture: docs/sample-frame.png is frame 90 of the sample"

#!/usr/bin/env bash
# Makes the README's picture of the showcase: runs it as scripts/run.sh does, for 250 frames (the
# title, then the attract mode), and keeps the last one (the runtime's -screenshot switch) as
# docs/showcase-frame.png.
set -euo pipefail
ORVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ORVEL_ROOT"
rm -f build/showcase-win32/stage/showcase-frame.png
scripts/run.sh -unattended -frames 250 -screenshot showcase-frame.png@250
cp build/showcase-win32/stage/showcase-frame.png docs/showcase-frame.png
echo "showcase_picture: docs/showcase-frame.png is frame 250 of the showcase"

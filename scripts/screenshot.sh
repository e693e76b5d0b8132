#!/usr/bin/env bash
# Retakes docs/screenshot.png: the end-to-end test's screenshot of the real program in an
# Xvfb window. Installs what the end-to-end tests need and gives build/ its tests if it has
# none yet (after ./run.sh alone).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib/common.sh
source "$top/scripts/lib/common.sh"
"$top/scripts/setup.sh" screenshot
ctest --test-dir "$top/build" -R '^X11[.]ScreenshotShowsHudCubeAndWindowFrames' --output-on-failure
mkdir -p "$top/docs"
cp "$top/build/test-output/screenshot.png" "$top/docs/screenshot.png"
echo "wrote docs/screenshot.png"

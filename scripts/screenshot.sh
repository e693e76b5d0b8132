#!/usr/bin/env bash
# Retakes docs/screenshot.png: the end-to-end test's screenshot of the real program in an
# Xvfb window. Run ./test.sh (or ./run.sh once) first so build/ exists.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$top/build" --target velmora velmora_desktop_test >/dev/null
ctest --test-dir "$top/build" -R 'DesktopTest.ScreenshotShowsHudCubeAndWindowFrames' --output-on-failure
mkdir -p "$top/docs"
cp "$top/build/test-output/screenshot.png" "$top/docs/screenshot.png"
echo "wrote docs/screenshot.png"

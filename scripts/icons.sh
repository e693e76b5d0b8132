#!/usr/bin/env bash
# Redraws the PNG icons in app/data/icons/hicolor/ from the game's own cube and ball
# meshes on SDL's offscreen driver. Run ./test.sh (or ./run.sh once) first so build/ exists.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib/common.sh
source "$top/scripts/lib/common.sh"
echo "[icons] building the icon drawer"
cmake --build "$top/build" --target velmora_draw_icons >/dev/null
echo "[icons] drawing 48, 128 and 256 pixel icons"
SDL_VIDEO_DRIVER=offscreen "$top/build/velmora_draw_icons" "$top/app/data/icons/hicolor"

#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs from it:
# the binary in bin/ with every library found, and a valid desktop entry.
set -euo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/velmora-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/velmora" || { echo "no executable $prefix/bin/velmora"; exit 1; }
if ldd "$prefix/bin/velmora" | grep -q "not found"; then
  ldd "$prefix/bin/velmora"
  exit 1
fi
entry="$prefix/share/applications/velmora.desktop"
test -f "$entry" || { echo "no desktop entry"; exit 1; }
desktop-file-validate "$entry"
grep -qx 'Exec=velmora' "$entry"

# The installed binary runs: with no usable video it logs why and exits with status 1.
set +e
SDL_VIDEO_DRIVER=dummy "$prefix/bin/velmora" 2>"$prefix/log"
code=$?
set -e
[ "$code" = 1 ] || { echo "installed binary exited $code"; exit 1; }
grep -q 'SDL_CreateWindow failed: ' "$prefix/log"
echo "installed: bin/velmora, share/applications/velmora.desktop"

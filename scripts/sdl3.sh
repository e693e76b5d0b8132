#!/usr/bin/env bash
# Fetches the next Debian release's SDL3 source package through this machine's own apt
# mirror (apt checks the release signature and every file's hash), builds only what
# Velmora uses, and installs it into a per-version cache. Prints the install prefix.
set -euo pipefail

# shellcheck source=scripts/debian.sh
source "$(dirname "$0")/debian.sh"

cacheRoot="${XDG_CACHE_HOME:-$HOME/.cache}/velmora"
nextRelease=trixie

log() { echo "[sdl3] $*" >&2; }

# A finished build leaves its config file; any cached version is good enough.
cachedPrefix() {
  local found
  found=$(ls -d "$cacheRoot"/sdl3-*/ 2>/dev/null | sort -V | while read -r dir; do
    [ -f "$dir/.complete" ] && echo "${dir%/}"
  done | tail -n 1)
  [ -n "$found" ] && echo "$found"
}

main() {
  local prefix
  if prefix=$(cachedPrefix); then
    log "using cached build $prefix"
    echo "$prefix"
    return 0
  fi
  [ -n "${SDL3_CACHE_ONLY:-}" ] && return 1

  local work
  work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-sdl3.XXXXXX")
  trap 'rm -rf "$work"' RETURN
  log "fetching libsdl3 from $nextRelease"
  local fetched version srcDir
  fetched=$(fetchDebianSource libsdl3 "$nextRelease" "$work") || return 1
  read -r version srcDir <<<"$fetched"
  [ -f "$srcDir/CMakeLists.txt" ] || { log "unpacked source has no CMakeLists.txt"; return 1; }
  prefix="$cacheRoot/sdl3-$version"

  # Wayland only where its development files are already on the machine.
  local wayland=OFF
  if pkg-config --exists wayland-client wayland-egl wayland-cursor xkbcommon 2>/dev/null &&
     command -v wayland-scanner >/dev/null; then
    wayland=ON
  fi

  log "building into $prefix (wayland $wayland)"
  rm -rf "$prefix"
  cmake -S "$srcDir" -B "$work/build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_INSTALL_LIBDIR=lib \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF \
    -DSDL_TESTS=OFF -DSDL_TEST_LIBRARY=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_DOCS=OFF \
    -DSDL_AUDIO=OFF -DSDL_CAMERA=OFF \
    -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_DIALOG=OFF -DSDL_GPU=OFF -DSDL_RENDER=OFF \
    -DSDL_VULKAN=OFF -DSDL_KMSDRM=OFF -DSDL_DBUS=OFF -DSDL_IBUS=OFF -DSDL_LIBURING=OFF \
    -DSDL_VIDEO=ON -DSDL_X11=ON -DSDL_OFFSCREEN=ON -DSDL_OPENGL=ON -DSDL_OPENGLES=ON \
    -DSDL_WAYLAND="$wayland" -DSDL_RPATH=ON >&2
  cmake --build "$work/build" >&2
  cmake --install "$work/build" >&2
  touch "$prefix/.complete"
  echo "$prefix"
}

main "$@"

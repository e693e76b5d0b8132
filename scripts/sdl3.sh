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

# The video drivers every cached build has; part of the cache folder's name, so a build
# made with fewer of them is not reused.
features=x11-wayland-offscreen

# A finished build of this feature set leaves its marker; the newest version wins.
cachedPrefix() {
  local dir found=""
  while read -r dir; do
    if [ -f "$dir/.complete" ]; then found=$dir; fi
  done < <(printf '%s\n' "$cacheRoot"/sdl3-*-"$features" | sort -V)
  [ -n "$found" ] && echo "$found"
}

# Wayland's client, EGL, cursor and keyboard libraries and its protocol scanner.
haveWaylandDevFiles() {
  pkg-config --exists wayland-client wayland-egl wayland-cursor wayland-protocols xkbcommon \
    2>/dev/null && command -v wayland-scanner >/dev/null
}

main() {
  local prefix
  if prefix=$(cachedPrefix); then
    log "using cached build $prefix"
    echo "$prefix"
    return 0
  fi
  [ -n "${SDL3_CACHE_ONLY:-}" ] && return 1
  if ! haveWaylandDevFiles; then
    log "Wayland's development files are missing; install them with:"
    log "  apt-get install libwayland-dev wayland-protocols libxkbcommon-dev libdecor-0-dev"
    return 1
  fi

  local work
  work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-sdl3.XXXXXX")
  trap 'rm -rf "$work"' RETURN
  log "fetching libsdl3 from $nextRelease"
  local fetched version srcDir
  fetched=$(fetchDebianSource libsdl3 "$nextRelease" "$work") || return 1
  read -r version srcDir <<<"$fetched"
  [ -f "$srcDir/CMakeLists.txt" ] || { log "unpacked source has no CMakeLists.txt"; return 1; }
  prefix="$cacheRoot/sdl3-$version-$features"
  log "building into $prefix"
  rm -rf "$prefix"
  # The temporary folder's name stays out of the library (SDL's asserts name their files).
  cmake -S "$srcDir" -B "$work/build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS="-ffile-prefix-map=$work=sdl3-build" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_INSTALL_LIBDIR=lib \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF \
    -DSDL_TESTS=OFF -DSDL_TEST_LIBRARY=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_DOCS=OFF \
    -DSDL_AUDIO=OFF -DSDL_CAMERA=OFF \
    -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_DIALOG=OFF -DSDL_GPU=OFF -DSDL_RENDER=OFF \
    -DSDL_VULKAN=OFF -DSDL_KMSDRM=OFF -DSDL_DBUS=OFF -DSDL_IBUS=OFF -DSDL_LIBURING=OFF \
    -DSDL_VIDEO=ON -DSDL_X11=ON -DSDL_OFFSCREEN=ON -DSDL_OPENGL=ON -DSDL_OPENGLES=ON \
    -DSDL_WAYLAND=ON -DSDL_RPATH=ON >&2
  # SDL's configure quietly drops a driver whose libraries it cannot find; this build
  # must have all three, and libdecor.
  local config driver
  config=$(find "$work/build" -name SDL_build_config.h -print -quit)
  for driver in X11 WAYLAND OFFSCREEN; do
    if ! grep -q "^#define SDL_VIDEO_DRIVER_$driver 1" "$config"; then
      log "SDL's configure left out the $driver video driver; see its summary above"
      return 1
    fi
  done
  # Without libdecor a window gets no title bar where the compositor leaves it to the client.
  if ! grep -q "^#define HAVE_LIBDECOR_H 1" "$config"; then
    log "SDL's configure left out libdecor (package libdecor-0-dev); see its summary above"
    return 1
  fi
  cmake --build "$work/build" >&2
  cmake --install "$work/build" >&2
  touch "$prefix/.complete"
  echo "$prefix"
}

main "$@"

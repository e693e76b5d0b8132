#!/usr/bin/env bash
# Fetches the next Debian release's SDL3 source package through this machine's own apt
# mirror (apt checks the release signature and every file's hash), builds only what
# Velmora uses, and installs it into a per-version cache. Prints the install prefix.
set -euo pipefail

# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/lib/common.sh"
# shellcheck source=scripts/lib/sdl3-options.sh
source "$(dirname "$0")/lib/sdl3-options.sh"
# shellcheck source=scripts/lib/build-cache.sh
source "$(dirname "$0")/lib/build-cache.sh"
logAs sdl3

nextRelease=trixie

# The video drivers every cached build has; part of the cache folder's name, so a build
# made with fewer of them is not reused.
features=x11-wayland-offscreen

# Wayland's client, EGL, cursor and keyboard libraries and its protocol scanner.
haveWaylandDevFiles() {
  pkg-config --exists wayland-client wayland-egl wayland-cursor wayland-protocols xkbcommon \
    2>/dev/null && command -v wayland-scanner >/dev/null
}

# SDL's configure quietly drops a driver whose libraries it cannot find; this build must
# have all three, and libdecor.
checkConfigure() {
  local config driver
  config=$(find "$1" -name SDL_build_config.h -print -quit)
  [ -n "$config" ] || { log "SDL's configure wrote no SDL_build_config.h"; return 1; }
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
}

main() {
  local prefix
  if prefix=$(newestComplete "$cacheRoot"/sdl3-*-"$features"); then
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
  cachedSourceBuild --check checkConfigure "$cacheRoot" sdl3 "-$features" libsdl3 "$nextRelease" \
    -- cmake -G Ninja "${sdlCommonOptions[@]}" \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF \
    -DSDL_KMSDRM=OFF -DSDL_DBUS=OFF -DSDL_IBUS=OFF -DSDL_LIBURING=OFF \
    -DSDL_X11=ON -DSDL_OFFSCREEN=ON -DSDL_OPENGL=ON -DSDL_OPENGLES=ON \
    -DSDL_WAYLAND=ON -DSDL_RPATH=ON
}

main "$@"

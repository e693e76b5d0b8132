#!/usr/bin/env bash
# Fetches the next Debian release's SDL3 source package through this machine's own apt
# mirror (apt checks the release signature and every file's hash), builds only what
# Velmora uses, and installs it into a per-version cache. Prints the install prefix.
set -euo pipefail

cacheRoot="${XDG_CACHE_HOME:-$HOME/.cache}/velmora"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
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

# The first plain Debian archive URI of this machine's apt sources (not the security one).
aptMirror() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  {
    # deb822 files: one stanza per paragraph.
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk -v want="$codename" '
        BEGIN { RS=""; FS="\n" }
        {
          uris=""; suites=""; types="";
          for (i = 1; i <= NF; i++) {
            if ($i ~ /^URIs:/)   { uris = $i;   sub(/^URIs:[ \t]*/, "", uris) }
            if ($i ~ /^Suites:/) { suites = $i; sub(/^Suites:[ \t]*/, "", suites) }
            if ($i ~ /^Types:/)  { types = $i;  sub(/^Types:[ \t]*/, "", types) }
          }
          n = split(suites, s, /[ \t]+/)
          for (k = 1; k <= n; k++) if (s[k] == want && types ~ /deb/) { split(uris, u, /[ \t]+/); print u[1]; next }
        }' "$f"
    done
    # One-line format.
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed -e 's/#.*//' -e 's/\[[^]]*\]//' |
      awk -v want="$codename" '$1 == "deb" && $3 == want { print $2 }' || true
  } | { grep -v -i security || true; } | head -n 1
}

main() {
  local prefix
  if prefix=$(cachedPrefix); then
    log "using cached build $prefix"
    echo "$prefix"
    return 0
  fi
  [ -n "${SDL3_CACHE_ONLY:-}" ] && return 1

  local mirror
  mirror=$(aptMirror)
  if [ -z "$mirror" ]; then
    log "no Debian archive found in this machine's apt sources"
    return 1
  fi
  [ -f "$keyring" ] || { log "missing $keyring (package debian-archive-keyring)"; return 1; }

  local work
  work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-sdl3.XXXXXX")
  trap 'rm -rf "$work"' RETURN
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/parts" "$work/src"
  echo "deb-src [signed-by=$keyring] $mirror $nextRelease main" >"$work/sources.list"
  local aptOpts=(
    -o "Dir::State::Lists=$work/lists"
    -o "Dir::Etc::SourceList=$work/sources.list"
    -o "Dir::Etc::SourceParts=$work/parts"
    -o "Dir::Cache=$work/cache"
    -o "APT::Sandbox::User=$(id -un)"
    -q
  )
  log "reading the $nextRelease source index"
  apt-get "${aptOpts[@]}" update >&2

  local version
  version=$(apt-cache "${aptOpts[@]}" showsrc libsdl3 | awk '/^Version:/ { print $2; exit }')
  [ -n "$version" ] || { log "libsdl3 not found in $nextRelease"; return 1; }
  prefix="$cacheRoot/sdl3-$version"
  log "fetching libsdl3 $version"
  (cd "$work/src" && apt-get "${aptOpts[@]}" source "libsdl3=$version" >&2)

  local srcDir
  srcDir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -f "$srcDir/CMakeLists.txt" ] || { log "unpacked source has no CMakeLists.txt"; return 1; }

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

#!/usr/bin/env bash
# The 64-bit Windows build, cross-compiled with mingw-w64 and tested under Wine: installs
# what is missing, cross-builds SDL3 and GoogleTest from Debian's source packages into a
# per-version cache, builds the game, its tests, the installer and the ZIP package into
# build-windows/, and runs the tests under Wine with CTest. Ends with CTest's summary line.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-windows"
cacheRoot="${XDG_CACHE_HOME:-$HOME/.cache}/velmora/win64"
toolchain="$top/cmake/mingw-w64-x86_64.cmake"
sdlRelease=trixie  # the release whose libsdl3 the Linux build uses as well
jobs=$(nproc)

# shellcheck source=scripts/debian.sh
source "$(dirname "$0")/debian.sh"

log() { echo "[windows] ${SECONDS} s: $*" >&2; }

packages=(cmake ninja-build dpkg-dev debian-archive-keyring mingw-w64 gcc-mingw-w64-x86-64-posix
          g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth xdotool x11-utils pkg-config libx11-dev
          libstb-dev libgtest-dev g++ libgl1-mesa-dri libglx-mesa0 nsis python3-pefile)

# cachedPrefix NAME: the newest complete cross-build NAME-VERSION in the cache.
cachedPrefix() {
  local dir found=""
  while read -r dir; do
    [ -f "$dir/.complete" ] && found=$dir
  done < <(find "$cacheRoot" -mindepth 1 -maxdepth 1 -type d -name "$1-*" 2>/dev/null | sort -V)
  [ -n "$found" ] && echo "$found"
}

# crossBuild NAME PACKAGE SUITE CMAKE-OPTION...: fetches Debian's source PACKAGE of SUITE,
# cross-builds it for Windows and installs it into the cache; prints the prefix.
crossBuild() {
  local name=$1 package=$2 suite=$3 prefix
  shift 3
  if prefix=$(cachedPrefix "$name"); then
    log "using cached $prefix"
    echo "$prefix"
    return 0
  fi
  local work fetched version srcDir
  work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-win64-$name.XXXXXX")
  log "fetching $package from $suite"
  if ! fetched=$(fetchDebianSource "$package" "$suite" "$work"); then
    rm -rf "$work"
    return 1
  fi
  read -r version srcDir <<<"$fetched"
  prefix="$cacheRoot/$name-$version"
  log "cross-building $package $version into $prefix"
  rm -rf "$prefix"
  cmake -S "$srcDir" -B "$work/build" -G Ninja --toolchain "$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >&2
  cmake --build "$work/build" -j "$jobs" >&2
  cmake --install "$work/build" >&2
  touch "$prefix/.complete"
  rm -rf "$work"
  echo "$prefix"
}

buildSdl3() {
  crossBuild sdl3 libsdl3 "$sdlRelease" \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF \
    -DSDL_TESTS=OFF -DSDL_TEST_LIBRARY=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_DOCS=OFF \
    -DSDL_AUDIO=OFF -DSDL_CAMERA=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_DIALOG=OFF \
    -DSDL_GPU=OFF -DSDL_RENDER=OFF -DSDL_VULKAN=OFF \
    -DSDL_VIDEO=ON -DSDL_OPENGL=ON -DSDL_OPENGLES=OFF -DSDL_OFFSCREEN=ON
}

buildGoogleTest() {
  local release
  # shellcheck disable=SC1091  # the running system's own file
  release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  crossBuild googletest googletest "$release" -DBUILD_GMOCK=OFF -Dgtest_force_shared_crt=ON \
    -DCMAKE_CXX_STANDARD=20
}

main() {
  installMissing "The Windows build" "${packages[@]}"
  local sdlPrefix gtestPrefix
  sdlPrefix=$(buildSdl3)
  gtestPrefix=$(buildGoogleTest)
  log "SDL3 $sdlPrefix, GoogleTest $gtestPrefix"

  log "configuring $build"
  (cd "$top" && cmake --preset windows -DCMAKE_PREFIX_PATH="$sdlPrefix;$gtestPrefix" >&2)
  log "building"
  cmake --build "$build" -j "$jobs" >&2

  # CTest's fixtures start the display, the Wine prefix and Wine's desktop, and stop them.
  log "testing under Wine"
  cd "$top" && ctest --preset windows -j "$jobs"
}

main "$@"

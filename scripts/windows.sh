#!/usr/bin/env bash
# The 64-bit Windows build, cross-compiled with mingw-w64 and tested under Wine: installs
# what is missing, cross-builds SDL3 and GoogleTest from Debian's source packages into a
# per-version cache, builds the game, its tests, the installer and the ZIP package into
# build-windows/, and runs the tests under Wine with CTest. Ends with CTest's summary line.
# VELMORA_TEST_REPEAT=N runs each test up to N times, stopping at its first failure
# (scripts/flake-check.sh).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-windows"
toolchain="$top/cmake/mingw-w64-x86_64.cmake"
sdlRelease=trixie  # the release whose libsdl3 the Linux build uses as well
jobs=$(nproc)

# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/lib/common.sh"
# shellcheck source=scripts/lib/packages.sh
source "$(dirname "$0")/lib/packages.sh"
# shellcheck source=scripts/lib/sdl3-options.sh
source "$(dirname "$0")/lib/sdl3-options.sh"
# shellcheck source=scripts/lib/build-cache.sh
source "$(dirname "$0")/lib/build-cache.sh"
logAs windows timed
winCache="$cacheRoot/win64"

packages=(cmake ninja-build dpkg-dev debian-archive-keyring mingw-w64 gcc-mingw-w64-x86-64-posix
          g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth xdotool x11-utils pkg-config libx11-dev
          libstb-dev libgtest-dev g++ libgl1-mesa-dri libglx-mesa0 icoutils librsvg2-bin netpbm nsis
          python3-pefile)

# crossBuild NAME PACKAGE SUITE CMAKE-OPTION...: Debian's source PACKAGE of SUITE
# cross-built for Windows into the cache, or the cached build; prints the prefix.
crossBuild() {
  local name=$1 package=$2 suite=$3
  shift 3
  cachedSourceBuild --jobs "$jobs" "$winCache" "$name" "" "$package" "$suite" \
    -- cmake -G Ninja --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release "$@"
}

# NOTE: named apart from the builds made before they were reproducible, which the ZIP
# would otherwise keep carrying.
buildSdl3() {
  # The time of the link stays out of the DLL, so every fresh build of it is the same bytes.
  crossBuild sdl3-reproducible libsdl3 "$sdlRelease" "${sdlCommonOptions[@]}" \
    -DCMAKE_SHARED_LINKER_FLAGS=-Wl,--no-insert-timestamp \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_OPENGL=ON -DSDL_OPENGLES=OFF -DSDL_OFFSCREEN=ON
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
  local repeat=()
  [ -z "${VELMORA_TEST_REPEAT:-}" ] || repeat=(--repeat "until-fail:$VELMORA_TEST_REPEAT")
  cd "$top" && ctest --preset windows -j "$jobs" "${repeat[@]}"
}

main "$@"

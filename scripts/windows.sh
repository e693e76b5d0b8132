#!/usr/bin/env bash
# The 64-bit Windows build, cross-compiled with mingw-w64 and tested under Wine: installs
# what is missing, cross-builds SDL3 and GoogleTest from Debian's source packages into a
# per-version cache, builds the game, its tests and the ZIP package into build-windows/,
# and runs the tests under Wine on a private Xvfb display. Ends with CTest's summary line.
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
          libstb-dev libgtest-dev g++ libgl1-mesa-dri libglx-mesa0)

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
  # Neither the temporary folder's name (SDL's asserts name their files) nor the time of the
  # link goes into the DLLs, so every fresh build of them is the same bytes.
  cmake -S "$srcDir" -B "$work/build" -G Ninja --toolchain "$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_C_FLAGS="-ffile-prefix-map=$work=$name-build" \
    -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$work=$name-build" \
    -DCMAKE_SHARED_LINKER_FLAGS=-Wl,--no-insert-timestamp "$@" >&2
  cmake --build "$work/build" -j "$jobs" >&2
  cmake --install "$work/build" >&2
  touch "$prefix/.complete"
  rm -rf "$work"
  echo "$prefix"
}

# NOTE: named apart from the builds made before they were reproducible, which the ZIP
# would otherwise keep carrying.
buildSdl3() {
  crossBuild sdl3-reproducible libsdl3 "$sdlRelease" \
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

# Wine runs in its own prefix inside the build tree, on a private Xvfb display.
xvfbPid=""
holderPid=""
cleanUp() {
  [ -n "$holderPid" ] && kill "$holderPid" 2>/dev/null
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null
  return 0
}

startDisplay() {
  local numberFile="$build/xvfb-display"
  rm -f "$numberFile"
  # Xvfb writes its display number once it accepts connections.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$numberFile" \
    >/dev/null 2>&1 &
  xvfbPid=$!
  local tries=0
  until [ -s "$numberFile" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || { log "Xvfb did not start"; return 1; }
    sleep 0.05
  done
  DISPLAY=":$(head -n 1 "$numberFile")"
  export DISPLAY
  log "Xvfb on $DISPLAY"
}

# NOTE: the prefix must be made before anything else starts a Wine server, and Wine's
# services must be up before the build runs test discovery under Wine, or discovery waits
# for its timeout. The holder program keeps the server and the desktop process up for the
# whole run. With no window manager, Managed=N stops Wine waiting 2 s on every window hide.
startWine() {
  export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    log "making the Wine prefix $WINEPREFIX"
    wineboot --init >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  fi
  wine "$build/velmora_hold_desktop.exe" >/dev/null 2>&1 &
  holderPid=$!
}

main() {
  installMissing "The Windows build" "${packages[@]}"
  local sdlPrefix gtestPrefix
  sdlPrefix=$(buildSdl3)
  gtestPrefix=$(buildGoogleTest)
  log "SDL3 $sdlPrefix, GoogleTest $gtestPrefix"

  log "configuring $build"
  (cd "$top" && cmake --preset windows -DCMAKE_PREFIX_PATH="$sdlPrefix;$gtestPrefix" >&2)
  cmake --build "$build" -j "$jobs" --target velmora_hold_desktop >&2

  trap cleanUp EXIT
  startDisplay
  startWine
  log "building"
  cmake --build "$build" -j "$jobs" >&2

  log "testing under Wine"
  ctest --test-dir "$build" --output-on-failure --no-label-summary -j "$jobs"
}

main "$@"

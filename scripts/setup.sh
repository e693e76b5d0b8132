#!/usr/bin/env bash
# Shared set-up of ./run.sh and ./test.sh: installs the Debian packages that are missing
# (as root) or names them (as anyone else), finds or builds SDL3, then configures and
# builds Velmora into build/. Usage: scripts/setup.sh run|test
set -euo pipefail

mode=${1:-run}
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
log() { echo "[setup] $*" >&2; }

basePackages=(build-essential cmake ninja-build pkg-config libgl-dev libgl1-mesa-dri
              libglx-mesa0 libegl-mesa0 libegl1)
sdlBuildPackages=(dpkg-dev debian-archive-keyring libx11-dev libxext-dev libxrandr-dev
                  libxcursor-dev libxi-dev libxfixes-dev libxss-dev libegl-dev
                  libwayland-dev wayland-protocols libxkbcommon-dev libdecor-0-dev)
testPackages=(libgtest-dev libbenchmark-dev libx11-dev libstb-dev xvfb xauth xdotool x11-utils
              desktop-file-utils valgrind sway grim wtype nlohmann-json3-dev)
[ "${VELMORA_FUZZ_SECONDS:-0}" != 0 ] && testPackages+=(clang libclang-rt-14-dev)

# SDL3 >= 3.2 as CMake finds it, on the system or in our cache.
sdlPrefix=""
findSdl3() {
  command -v cmake >/dev/null || return 1
  local probe="$build/sdl3-probe"
  mkdir -p "$probe"
  cat >"$probe/CMakeLists.txt" <<'PROBE'
cmake_minimum_required(VERSION 3.16)
project(probe NONE)
find_package(SDL3 3.2 CONFIG QUIET)
if(NOT SDL3_FOUND)
  message(FATAL_ERROR "SDL3 not found")
endif()
PROBE
  cmake -S "$probe" -B "$probe/out" ${1:+-DCMAKE_PREFIX_PATH="$1"} >/dev/null 2>&1
}

cachedSdl3() { SDL3_CACHE_ONLY=1 "$top/scripts/sdl3.sh" 2>/dev/null; }

needSdlBuild=0
if findSdl3; then
  log "using the system's SDL3"
elif cached=$(cachedSdl3) && [ -n "$cached" ]; then
  sdlPrefix=$cached
else
  needSdlBuild=1
fi

wanted=("${basePackages[@]}")
[ "$needSdlBuild" = 1 ] && wanted+=("${sdlBuildPackages[@]}")
[ "$mode" = test ] && wanted+=("${testPackages[@]}")

if command -v dpkg-query >/dev/null; then
  missing=()
  for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$pkg")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    if [ "$(id -u)" = 0 ]; then
      log "installing ${missing[*]}"
      export DEBIAN_FRONTEND=noninteractive
      apt-get update -q >&2
      apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
    else
      echo "Velmora needs these Debian packages, which are not installed:" >&2
      echo "  sudo apt-get install ${missing[*]}" >&2
      echo "Then run this command again." >&2
      exit 1
    fi
  fi
fi

if [ "$needSdlBuild" = 1 ]; then
  sdlPrefix=$("$top/scripts/sdl3.sh")
fi
[ -n "$sdlPrefix" ] && log "using SDL3 from $sdlPrefix"

tests=OFF
[ "$mode" = test ] && tests=ON
cmake -S "$top" -B "$build" -G Ninja \
  ${sdlPrefix:+-DCMAKE_PREFIX_PATH="$sdlPrefix"} \
  -DVELMORA_BUILD_TESTS=$tests -DVELMORA_BUILD_BENCH=$tests >&2
if [ "$mode" = test ]; then
  cmake --build "$build" >&2
else
  cmake --build "$build" --target velmora >&2
fi

# The sanitizer build of the unit tests, beside the normal one.
if [ "$mode" = test ]; then
  cmake -S "$top" -B "$top/build-asan" -G Ninja \
    ${sdlPrefix:+-DCMAKE_PREFIX_PATH="$sdlPrefix"} \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON \
    -DVELMORA_BUILD_TESTS=ON -DVELMORA_BUILD_BENCH=OFF >&2
  cmake --build "$top/build-asan" >&2
fi

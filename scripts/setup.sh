#!/usr/bin/env bash
# Shared set-up of ./run.sh, ./test.sh and the helper scripts: installs the Debian packages
# that are missing (as root) or names them (as anyone else), finds SDL3 (the system's, the
# distribution's package, or our own source build), then configures and builds through the
# presets of CMakePresets.json.
# Usage: scripts/setup.sh run|test|screenshot|fuzz
#   run         the game, build/velmora; a build/ that already has the tests keeps them
#   test        build/ with the tests and benchmarks, and the sanitizer tree build-asan/
#   screenshot  build/ with the tests, without the sanitizer tree
#   fuzz        only the packages of scripts/fuzz.sh: a compiler, clang and its libFuzzer
set -euo pipefail

mode=${1:-run}
case "$mode" in
  run | test | screenshot | fuzz) ;;
  *)
    echo "usage: $0 run|test|screenshot|fuzz" >&2
    exit 2
    ;;
esac
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib/common.sh
source "$top/scripts/lib/common.sh"
# shellcheck source=scripts/lib/packages.sh
source "$top/scripts/lib/packages.sh"
# shellcheck source=scripts/lib/sdl3-options.sh
source "$top/scripts/lib/sdl3-options.sh"
logAs setup
build="$top/build"

kMinSdl=3.2
basePackages=(build-essential cmake ninja-build pkg-config libgl-dev libgl1-mesa-dri
              libglx-mesa0 libegl-mesa0 libegl1)
testPackages=(libgtest-dev libbenchmark-dev libgles-dev libx11-dev libstb-dev xvfb xauth xdotool
              x11-utils x11-xserver-utils desktop-file-utils valgrind appstream file sway grim wtype
              nlohmann-json3-dev weston libdecor-0-plugin-1-cairo tesseract-ocr openbox shellcheck git)
fuzzBasePackages=(build-essential cmake ninja-build clang)

isRoot=0
[ "$EUID" = 0 ] && isRoot=1
haveApt=0
command -v dpkg-query >/dev/null && command -v apt-cache >/dev/null && haveApt=1

# apt-get update at most once per run, and only as root.
aptUpdated=0
aptUpdate() {
  [ "$aptUpdated" = 1 ] && return 0
  log "apt-get update"
  apt-get update -q -o DPkg::Lock::Timeout=600 >&2
  aptUpdated=1
}

# The version apt would install for a package, or nothing when it offers none.
aptCandidate() {
  local candidate
  candidate=$(apt-cache policy "$1" 2>/dev/null | awk '/Candidate:/ { print $2; exit }')
  [ "$candidate" = "(none)" ] || echo "$candidate"
}

# A fresh system has no package lists yet; as root, fetch them before asking apt.
aptListsReady() {
  [ "$isRoot" = 1 ] || return 0
  compgen -G "/var/lib/apt/lists/*_Packages*" >/dev/null || aptUpdate
}

# SDL3 >= kMinSdl as CMake finds it on the system.
findSdl3() {
  command -v cmake >/dev/null || return 1
  local probe="$build/sdl3-probe"
  mkdir -p "$probe"
  cat >"$probe/CMakeLists.txt" <<PROBE
cmake_minimum_required(VERSION 3.16)
project(probe NONE)
find_package(SDL3 $kMinSdl CONFIG QUIET)
if(NOT SDL3_FOUND)
  message(FATAL_ERROR "SDL3 not found")
endif()
PROBE
  cmake -S "$probe" -B "$probe/out" >/dev/null 2>&1
}

# Whether the distribution offers libsdl3-dev >= kMinSdl (Debian 13 and later).
distributionOffersSdl3() {
  [ "$haveApt" = 1 ] || return 1
  aptListsReady
  local candidate
  candidate=$(aptCandidate libsdl3-dev)
  [ -n "$candidate" ] && dpkg --compare-versions "$candidate" ge "$kMinSdl"
}

cachedSdl3() { SDL3_CACHE_ONLY=1 "$top/scripts/sdl3.sh" 2>/dev/null; }

# The major version of the clang that is installed, or else of the one apt would install,
# which names the matching compiler-rt package (libFuzzer and the sanitizers).
clangMajor() {
  if command -v clang >/dev/null; then
    clang -dumpversion | cut -d. -f1
    return 0
  fi
  [ "$haveApt" = 1 ] || return 0
  aptListsReady
  local candidate
  candidate=$(aptCandidate clang)
  candidate=${candidate#*:}
  [ -z "$candidate" ] || echo "${candidate%%[.~+-]*}"
}

# Where the compositor leaves the title bar to the client (GNOME, weston), SDL draws it through
# libdecor, which only recommends a plugin to draw with: the installs here skip recommends, so
# the game's own set-up adds one when no plugin is installed. The tests pin the cairo one.
libdecorPlugin() {
  [ "$haveApt" = 1 ] || return 0
  # Read whole first: grep -q stopping early would make dpkg-query fail the pipe.
  local installed candidate
  installed=$(dpkg-query -W -f='${Status} ${Provides}\n' 2>/dev/null || true)
  grep -q '^install ok installed .*libdecor-0-plugin-1' <<<"$installed" && return 0
  aptListsReady
  candidate=$(aptCandidate libdecor-0-plugin-1-cairo)
  [ -z "$candidate" ] || echo libdecor-0-plugin-1-cairo
}

fuzzPackages() {
  local major
  major=$(clangMajor)
  printf '%s\n' "${fuzzBasePackages[@]}"
  if [ -n "$major" ]; then
    echo "libclang-rt-$major-dev"
  else
    log "apt offers no clang; scripts/fuzz.sh needs clang with its libFuzzer"
  fi
}

# SDL3: the system's, the distribution's package, our cached source build, or a new one.
sdlPrefix=""
sdlSource=none
if [ "$mode" != fuzz ]; then
  if findSdl3; then
    sdlSource=system
    log "using the system's SDL3"
  elif distributionOffersSdl3; then
    sdlSource=package
    log "using the distribution's libsdl3-dev"
  elif cached=$(cachedSdl3) && [ -n "$cached" ]; then
    sdlSource=cache
    sdlPrefix=$cached
  else
    sdlSource=build
  fi
fi

wanted=()
more=()
case "$mode" in
  fuzz)
    list=$(fuzzPackages)
    readLines wanted "$list"
    ;;
  *)
    wanted=("${basePackages[@]}")
    list=$(libdecorPlugin)
    readLines more "$list"
    wanted+=("${more[@]}")
    [ "$sdlSource" = package ] && wanted+=(libsdl3-dev)
    [ "$sdlSource" = build ] && wanted+=("${sdlBuildPackages[@]}")
    [ "$mode" != run ] && wanted+=("${testPackages[@]}")
    if [ "$mode" = test ] && [ "${VELMORA_FUZZ_SECONDS:-0}" != 0 ]; then
      list=$(fuzzPackages)
      readLines more "$list"
      wanted+=("${more[@]}")
    fi
    ;;
esac

if [ "$haveApt" = 1 ]; then installMissing Velmora "${wanted[@]}"; fi
[ "$mode" = fuzz ] && exit 0

if [ "$sdlSource" = build ]; then
  sdlPrefix=$("$top/scripts/sdl3.sh")
fi
[ -n "$sdlPrefix" ] && log "using SDL3 from $sdlPrefix"
# SDL3_DIR is named as well as the prefix: a tree keeps the SDL3_DIR it found first, and the
# cache folder changes when SDL is rebuilt with other drivers. Typed, so the cache entry is
# the PATH that find_package would have made, not an UNINITIALIZED one.
prefixArgs=()
[ -n "$sdlPrefix" ] && prefixArgs=("-DCMAKE_PREFIX_PATH=$sdlPrefix" "-DSDL3_DIR:PATH=$sdlPrefix/lib/cmake/SDL3")

# cachedValue DIR NAME: what an existing tree's cache holds for NAME, whatever its type, if any.
cachedValue() {
  [ -f "$1/CMakeCache.txt" ] || return 0
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# Whether tree DIR found another SDL3 than this run chose: a cache build it no longer uses,
# or a cache build where the system's is now chosen.
sdlChanged() {
  local found
  found=$(cachedValue "$1" SDL3_DIR)
  if [ -n "$sdlPrefix" ]; then
    [ "$found" != "$sdlPrefix/lib/cmake/SDL3" ]
  else
    case "$found" in "$cacheRoot"/*) return 0 ;; *) return 1 ;; esac
  fi
}

# What to add to a configure of DIR so that it finds the SDL3 chosen here.
sdlArgs() {
  if [ -z "$sdlPrefix" ] && sdlChanged "$1"; then
    echo "-USDL3_DIR"
    echo "-UCMAKE_PREFIX_PATH"
  fi
}

# configure PRESET DIR: the preset's options in its tree DIR, with the SDL3 prefix if any.
configure() {
  local generator
  generator=$(cachedValue "$2" CMAKE_GENERATOR)  # the presets use Ninja
  if [ -n "$generator" ] && [ "$generator" != Ninja ]; then
    log "$2 was configured for '$generator', the presets use Ninja: remove it and run again"
    exit 1
  fi
  local reset args
  args=$(sdlArgs "$2")
  readLines reset "$args"
  (cd "$top" && cmake --preset "$1" "${prefixArgs[@]}" "${reset[@]}" >&2)
}

# build/ is the one tree of the game and its tests. ./run.sh configures it only when it is
# new, so a tree that has the tests keeps them, and then builds just the game; CTest brings
# the rest up to date before it runs any test.
case "$mode" in
  run)
    if [ ! -f "$build/CMakeCache.txt" ]; then
      configure game "$build"
    elif [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ] || sdlChanged "$build"; then
      # A configure that stopped half-way, or another SDL3 than the tree found: again, with
      # the options the tree already has.
      args=$(sdlArgs "$build")
      readLines reset "$args"
      cmake -S "$top" -B "$build" "${prefixArgs[@]}" "${reset[@]}" >&2
    fi
    log "building build/velmora"
    cmake --build "$build" --target velmora >&2
    ;;
  screenshot)
    configure tests "$build"
    log "building build/ with its tests"
    (cd "$top" && cmake --build --preset tests >&2)
    ;;
  test)
    configure tests "$build"
    log "building build/ with its tests"
    (cd "$top" && cmake --build --preset tests >&2)
    configure asan "$top/build-asan"
    log "building build-asan/"
    (cd "$top" && cmake --build --preset asan >&2)
    ;;
esac

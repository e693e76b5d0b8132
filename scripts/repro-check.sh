#!/usr/bin/env bash
# The same bytes from another folder at a later time: the native Debian package of build/
# and the Windows ZIP of build-windows/ are made again in build-repro/, under another umask,
# time zone and locale, with the build type,
# SDL3 and toolchain those trees found, and compared byte for byte. Only the game is built
# again (no tests), so it costs a few compiles. Run it after scripts/windows.sh; a tree that
# is not there is skipped with a note, and none there at all is a failure.
# Usage: scripts/repro-check.sh
set -euo pipefail

# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/lib/common.sh"
logAs repro

top=$(cd "$(dirname "$0")/.." && pwd)
second="$top/build-repro"
jobs=$(nproc)

# cachedValue DIR NAME: what DIR's CMake cache holds for NAME, whatever its type.
cachedValue() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }

# package DIR GLOB: DIR's package made afresh; prints its path.
package() {
  local dir=$1 glob=$2 found
  cmake --build "$dir" -j "$jobs" --target package >"$dir/repro-package.log" 2>&1 ||
    { cat "$dir/repro-package.log" >&2; return 1; }
  found=$(compgen -G "$dir/$glob" | head -n 1)
  [ -n "$found" ] || { log "no $glob in $dir"; return 1; }
  echo "$found"
}

# explain FIRST SECOND: what differs between the two files, as far as the tools here see.
explain() {
  if command -v diffoscope >/dev/null; then
    diffoscope --text - "$1" "$2" | head -n 60 >&2 || true
  elif [ "${1##*.}" = deb ]; then
    diff <(dpkg-deb -c "$1") <(dpkg-deb -c "$2") >&2 || true
  else
    diff <(unzip -Z -l "$1") <(unzip -Z -l "$2") >&2 || true
  fi
}

# again NAME FIRST_TREE GLOB: FIRST_TREE's package and the one of a second tree in
# build-repro/NAME, configured like it, are the same bytes.
again() {
  local name=$1 first=$2 glob=$3 tree="$second/$1"
  if [ ! -f "$first/CMakeCache.txt" ]; then
    log "$name: skipped, no $first yet"
    return 2
  fi
  local options=(-G Ninja -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF)
  local variable value
  for variable in CMAKE_BUILD_TYPE CMAKE_PREFIX_PATH SDL3_DIR CMAKE_TOOLCHAIN_FILE; do
    value=$(cachedValue "$first" "$variable")
    [ -z "$value" ] || options+=("-D$variable=$value")
  done
  local firstPackage secondPackage
  firstPackage=$(package "$first" "$glob")
  rm -rf "$tree"
  # Another umask, time zone and locale as well: each has changed bytes before.
  secondPackage=$(
    umask 077
    export TZ=Pacific/Kiritimati LC_ALL=C
    cmake -S "$top" -B "$tree" "${options[@]}" >"$second/$name-configure.log" 2>&1 ||
      { cat "$second/$name-configure.log" >&2; exit 1; }
    package "$tree" "$glob"
  )
  if cmp -s "$firstPackage" "$secondPackage"; then
    log "$name: $(basename "$firstPackage") is the same bytes from $tree"
    return 0
  fi
  log "$name: $(basename "$firstPackage") differs when built in $tree:"
  explain "$firstPackage" "$secondPackage"
  return 1
}

mkdir -p "$second"
checked=0
failed=0
for entry in "native:$top/build:velmora_*.deb" "windows:$top/build-windows:velmora-*-win64.zip"; do
  IFS=: read -r name first glob <<<"$entry"
  status=0
  again "$name" "$first" "$glob" || status=$?
  case "$status" in
    0) checked=$((checked + 1)) ;;
    2) ;;
    *) failed=1 ;;
  esac
done
[ "$failed" = 0 ] || exit 1
[ "$checked" -gt 0 ] || { log "nothing to check: build/ and build-windows/ are missing"; exit 1; }
log "passed: $checked packages are the same bytes from another folder"

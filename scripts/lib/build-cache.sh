#!/usr/bin/env bash
# The cache of source builds that several builds share: Debian's newest source package of a
# suite, configured with a caller's CMake command, built and installed into a folder of the
# cache that is never removed once it is finished. Source it; it defines functions and one
# constant only.
#
# A cached build is a folder CACHE/NAME-VERSIONSUFFIX holding the marker below. It is
# installed into a staging folder beside it, the marker is written there once every step has
# passed, and only then is it renamed into place: an interrupted or failed build leaves no
# folder under the final name, and so nothing a later run could take for finished.
# One lock per entry, CACHE/NAMESUFFIX.lock (named before the version is known), is held
# across the look for a finished folder, the build and the rename: a second build of the
# same entry waits for the first and then uses its folder. Lock files are never removed, so
# every build locks the same file.

# shellcheck source=scripts/lib/common.sh
source "${BASH_SOURCE[0]%/*}/common.sh"
# shellcheck source=scripts/lib/debian-sources.sh
source "${BASH_SOURCE[0]%/*}/debian-sources.sh"

kCompleteMarker=.complete

# newestComplete FOLDER...: the newest (by version order) of the FOLDERs that hold the
# marker; fails when none does. Globs that matched nothing are passed over.
newestComplete() {
  local dir found="" sorted
  sorted=$(printf '%s\n' "$@" | sort -V) || return 1
  while read -r dir; do
    [ -f "$dir/$kCompleteMarker" ] && found=$dir
  done <<<"$sorted"
  [ -n "$found" ] && echo "$found"
}

# cachedSourceBuild [--jobs N] [--check FUNCTION] CACHE NAME SUFFIX PACKAGE SUITE -- CMAKE...
# Prints the newest complete CACHE/NAME-*SUFFIX. Where there is none, fetches Debian's newest
# source PACKAGE of SUITE, configures it with the command CMAKE... (to which -S, -B and the
# install prefix are added), runs FUNCTION BUILDDIR (a check of what the configure found,
# whose failure stops the build), builds, installs into CACHE/NAME-VERSIONSUFFIX and
# prints that. Waits while another build of the same entry runs, and then uses its result.
# NOTE: every step checks its own status: called from $(...) || ... or an if, as it is,
# errexit is off inside, whatever the shell options say.
cachedSourceBuild() {
  local buildJobs=() check=""
  while :; do
    case "${1:-}" in
      --jobs) buildJobs=(-j "$2") && shift 2 ;;
      --check) check=$2 && shift 2 ;;
      *) break ;;
    esac
  done
  local cache=$1 name=$2 suffix=$3 package=$4 suite=$5
  shift 5
  [ "${1:-}" = -- ] || { log "cachedSourceBuild: no -- before the configure command"; return 2; }
  shift
  mkdir -p "$cache" || return 1
  # NOTE: the lock lives in this subshell's descriptor 9 alone. The build's commands run
  # with it closed, so nothing they leave running (a Wine server, a compiler server) keeps
  # the entry locked after the subshell ends.
  (
    if ! flock -n 9; then
      log "waiting for another build of $name$suffix in $cache"
      flock 9 || exit 1
    fi
    local found
    if found=$(newestComplete "$cache/$name"-*"$suffix"); then
      log "using cached $found"
      echo "$found"
      exit 0
    fi
    local work status=0
    # Beside the cache, so that the last step is a rename within one file system.
    work=$(mktemp -d "$cache/.building-$name.XXXXXX") || exit 1
    buildIntoCache "$work" "$cache" "$name" "$suffix" "$package" "$suite" "$check" \
      "${buildJobs[@]}" -- "$@" 9>&- || status=$?
    rm -rf "$work"
    exit "$status"
  ) 9>>"$cache/$name$suffix.lock"
}

# buildIntoCache WORK CACHE NAME SUFFIX PACKAGE SUITE CHECK [-j N] -- CMAKE...: the build of
# cachedSourceBuild in the scratch folder WORK, which the caller removes; run holding the
# entry's lock.
buildIntoCache() {
  local work=$1 cache=$2 name=$3 suffix=$4 package=$5 suite=$6 check=$7
  shift 7
  local buildJobs=()
  [ "${1:-}" = -j ] && buildJobs=(-j "$2") && shift 2
  shift  # --
  local fetched version srcDir prefix
  log "fetching $package from $suite"
  fetched=$(fetchDebianSource "$package" "$suite" "$work") || return 1
  read -r version srcDir <<<"$fetched"
  [ -f "$srcDir/CMakeLists.txt" ] || { log "unpacked $package has no CMakeLists.txt"; return 1; }
  prefix="$cache/$name-$version$suffix"
  log "building $package $version into $prefix"
  # The scratch folder's name stays out of what is built (SDL's asserts name their files),
  # so every fresh build of the same source is the same bytes.
  local prefixMap="-ffile-prefix-map=$work=$name-build"
  "$@" -S "$srcDir" -B "$work/build" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_C_FLAGS="$prefixMap" -DCMAKE_CXX_FLAGS="$prefixMap" >&2 || return 1
  if [ -n "$check" ]; then "$check" "$work/build" || return 1; fi
  cmake --build "$work/build" "${buildJobs[@]}" >&2 || return 1
  # Installed under the staging root, the files keep every path the prefix gives them.
  DESTDIR="$work/stage" cmake --install "$work/build" >&2 || return 1
  [ -d "$work/stage$prefix" ] || { log "$package installed nothing into $prefix"; return 1; }
  touch "$work/stage$prefix/$kCompleteMarker" || return 1
  # Under the lock no finished folder of this entry exists (the look above found none), so a
  # folder of this name is an unfinished one that no build reads: it gives way.
  rm -rf "$prefix" || return 1
  mv -T "$work/stage$prefix" "$prefix" || return 1
  echo "$prefix"
}

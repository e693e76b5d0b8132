#!/usr/bin/env bash
# What every script shares: errexit inside command substitutions, the one log line and
# failure, lines into an array, and the root of the caches the scripts keep. Source it; it sets one shell option
# and defines functions and the cache root only.

# Sourced once: the parts that need it source it too, and a script's own settings stay.
[ -z "${velmoraCommonLoaded:-}" ] || return 0
velmoraCommonLoaded=1

# A step that fails inside $(...) stops the script too, as it does outside.
shopt -s inherit_errexit

# Where the scripts keep what is slow to make: SDL3 builds, Debian roots, the Windows cross
# builds (win64/), the web build's root and caches (web/).
# shellcheck disable=SC2034  # for the scripts that source this file
cacheRoot="${XDG_CACHE_HOME:-$HOME/.cache}/velmora"

logTag=""
logTimed=0

# logAs TAG [timed]: log's lines start "[TAG] ", and with timed also "SECONDS s: ".
logAs() {
  logTag=$1
  logTimed=0
  [ "${2:-}" != timed ] || logTimed=1
}

# log MESSAGE: one line on stderr, under the script's tag.
log() {
  local prefix=""
  [ -z "$logTag" ] || prefix="[$logTag] "
  [ "$logTimed" = 0 ] || prefix+="${SECONDS} s: "
  echo "$prefix$*" >&2
}

# readLines ARRAY TEXT: ARRAY set to TEXT's lines, none for an empty TEXT (mapfile over a
# here-string would give one empty line). Where `mapfile < <(f)` would lose f's status.
# shellcheck disable=SC2034  # readLinesInto names the caller's array
readLines() {
  local -n readLinesInto=$1
  readLinesInto=()
  [ -z "$2" ] || mapfile -t readLinesInto <<<"$2"
}

# die MESSAGE: logs MESSAGE and ends the script with status 1.
die() {
  log "$*"
  exit 1
}

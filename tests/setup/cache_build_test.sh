#!/usr/bin/env bash
# The cache of source builds over a stand-in SDL source (fake_sdl/) that apt fetches from no
# network.
#   failures  whichever step fails (configure, driver check, build, install half-way), the
#             run fails and no cache folder, finished or not, is left; called from an `if`,
#             where errexit is off, too. A run where every step passes leaves a marked folder
#             that the next run uses without fetching, and takes the place of an older
#             unmarked one.
#   shared    two builds of one entry into one empty cache at once, the second started as
#             the first reaches each step in turn (or both together): both pass and print
#             the same folder, the source is fetched and built once, the folder the first
#             printed is never replaced, and the cache holds that one whole folder. A
#             process a build leaves running (a Wine server does) holds no lock after it.
# Usage: cache_build_test.sh failures|shared SOURCE_DIR
set -euo pipefail

mode=$1
source=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-cache-build.XXXXXX")
# The stand-in's lingering process ends with its folder; it is ended here too.
stopLingerer() {
  local pid
  [ -f "$work/gate/lingerer.pid" ] || return 0
  pid=$(<"$work/gate/lingerer.pid")
  kill "$pid" 2>/dev/null || true
}
trap 'stopLingerer; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# same WHAT EXPECTED ACTUAL: fails naming WHAT unless ACTUAL is EXPECTED.
same() { [ "$3" = "$2" ] || fail "$1: '$3', not '$2'"; }

kVersion=3.9.1
export XDG_CACHE_HOME="$work/cache"
# shellcheck source=scripts/lib/build-cache.sh
source "$source/scripts/lib/build-cache.sh"
cache=$cacheRoot
finished="$cache/sdl3-$kVersion-x11-wayland-offscreen"

# apt, pkg-config and wayland-scanner stand-ins: `apt-get source` unpacks fake_sdl/ and
# notes that it was asked.
fakes="$work/bin"
mkdir -p "$fakes"
cat >"$fakes/apt-get" <<EOF
#!/bin/sh
for arg; do
  case "\$arg" in
    source) echo fetched >>"$work/fetches"; cp -r "$source/tests/setup/fake_sdl" "libsdl3-$kVersion" ;;
  esac
done
EOF
printf '#!/bin/sh\necho "Version: %s"\n' "$kVersion" >"$fakes/apt-cache"
printf '#!/bin/sh\nexit 0\n' >"$fakes/pkg-config"
cp "$fakes/pkg-config" "$fakes/wayland-scanner"
chmod +x "$fakes"/*
export PATH="$fakes:$PATH"

# Cache entries, hidden ones (a build's scratch folder) included; the entries' lock files,
# which stay for good, are not entries.
entries() {
  [ -d "$cache" ] || return 0
  find "$cache" -mindepth 1 -maxdepth 1 ! -name '*.lock' | sort
}

# fetches: how often the source was fetched.
fetches() { if [ -f "$work/fetches" ]; then wc -l <"$work/fetches"; else echo 0; fi; }

# build CALLER FAULT: one cached build of the stand-in with FAULT, through scripts/sdl3.sh or
# the library called in an `if`; its output in work/out, its status printed.
build() {
  local caller=$1 status=0
  export VELMORA_FAKE_SDL_FAULT=$2
  case "$caller" in
    script) "$source/scripts/sdl3.sh" >"$work/out" 2>"$work/err" || status=$? ;;
    if)
      # shellcheck disable=SC2016  # expanded by the inner shell
      bash -euo pipefail -c '
        source "$1"
        if cachedSourceBuild "$2" sdl3 -x11-wayland-offscreen libsdl3 trixie -- cmake -G Ninja
        then exit 0; else exit 1; fi
      ' check "$source/scripts/lib/build-cache.sh" "$cache" >"$work/out" 2>"$work/err" ||
        status=$?
      ;;
    *) fail "unknown caller $caller" ;;
  esac
  echo "$status"
}

failures() {
  echo "== a failing step leaves no cache folder and fails the run"
  # The driver check is scripts/sdl3.sh's own.
  local run caller fault status left
  for run in script:configure script:driver script:build script:install \
    if:configure if:build if:install; do
    caller=${run%%:*} fault=${run#*:}
    rm -rf "$cache" "$work/fetches"
    status=$(build "$caller" "$fault")
    [ -f "$work/fetches" ] || { cat "$work/err"; fail "$caller/$fault: the source was not fetched"; }
    [ "$status" != 0 ] || fail "$caller/$fault: the run passed"
    left=$(entries)
    [ -z "$left" ] || fail "$caller/$fault: the cache holds $left"
    echo "$caller, $fault fails: status $status, cache empty"
  done

  echo "== an unmarked folder of the same name is not used, and a good run replaces it"
  rm -rf "$cache" "$work/fetches"
  mkdir -p "$finished/lib"
  touch "$finished/lib/libSDL3.so"
  status=$(build script build)
  [ "$status" != 0 ] || fail "the unmarked folder was taken for a finished build"
  [ ! -e "$finished/.complete" ] || fail "a failed build marked the older folder"
  status=$(build script none)
  [ "$status" = 0 ] || { cat "$work/err"; fail "the good build failed"; }
  same "the good build printed" "$finished" "$(<"$work/out")"
  local file
  for file in .complete lib/libSDL3.so; do
    [ -f "$finished/$file" ] || fail "no $file in $finished"
  done
  left=$(entries)
  same "the cache's entries" "$finished" "$left"

  echo "== the next run uses it without fetching anything"
  rm -f "$work/fetches"
  status=$(build script configure)
  [ "$status" = 0 ] || { cat "$work/err"; fail "the cached build was not used"; }
  same "the next run printed" "$finished" "$(<"$work/out")"
  [ ! -f "$work/fetches" ] || fail "the source was fetched again"
  echo "cache build: no failed step leaves a folder; a finished one is used"
}

# --- Two builds at once ------------------------------------------------------------------

gate="$work/gate"

# startRun NAME: a build through scripts/sdl3.sh in the background, as a script that goes
# on to use the folder would; the folder's inode is noted as soon as the build returns.
# Its output goes to work/NAME.{out,err,inode}, its pid to work/NAME.pid.
startRun() {
  local name=$1
  # Emptied here: the background shell opens its own files only when it gets to run.
  rm -f "$work/$name.out" "$work/$name.inode"
  : >"$work/$name.err"
  # shellcheck disable=SC2016  # expanded by the inner shell
  VELMORA_FAKE_SDL_RUN=$name bash -euo pipefail -c '
    prefix=$("$1/scripts/sdl3.sh")
    echo "$prefix"
    stat -c %i "$prefix" >"$2.inode"
  ' run "$source" "$work/$name" >"$work/$name.out" 2>"$work/$name.err" &
  echo "$!" >"$work/$name.pid"
}

# ended NAME: the run has ended.
ended() {
  local pid
  pid=$(<"$work/$1.pid")
  ! kill -0 "$pid" 2>/dev/null
}

# waitsForLock NAME: the run said that it waits for another build's lock.
waitsForLock() { grep -q 'waiting for another build' "$work/$1.err" 2>/dev/null; }

# settled NAME: the run waits at the stand-in's hold, waits for the entry's lock, or ended.
settled() {
  compgen -G "$gate/$1.at-*" >/dev/null || waitsForLock "$1" || ended "$1"
}

# endedOrWaits NAME: the run ended or waits for the lock.
endedOrWaits() { ended "$1" || waitsForLock "$1"; }

# waitUntil WHAT COMMAND...: polls until COMMAND passes (CTest's timeout ends a hang).
waitUntil() {
  echo "waiting for $1"
  shift
  until "$@"; do
    sleep 0.05
  done
}

bothSettled() { settled first && settled second; }

# together HOLD START: the first run is held at the start of step HOLD; the second starts
# once the first is held there (START=staggered) or with it (START=together). Then the first
# goes on, and once it has ended (or waits for the second), the second.
together() {
  local hold=$1 start=$2 name status inode pid
  rm -rf "$cache" "$work/fetches" "$gate"
  mkdir -p "$gate"
  export VELMORA_FAKE_SDL_FAULT=none VELMORA_FAKE_SDL_HOLD=$hold VELMORA_FAKE_SDL_GATE=$gate
  startRun first
  [ "$start" = together ] || waitUntil "the first run at its $hold step" settled first
  startRun second
  waitUntil "both runs held or waiting" bothSettled
  touch "$gate/open-first"
  waitUntil "the first run to end or wait for the second" endedOrWaits first
  touch "$gate/open-second"
  for name in first second; do
    pid=$(<"$work/$name.pid")
    status=0
    wait "$pid" || status=$?
    [ "$status" = 0 ] || { cat "$work/$name.err"; fail "$hold/$start: the $name run failed ($status)"; }
    same "$hold/$start: what the $name run printed" "$finished" "$(<"$work/$name.out")"
  done
  local count
  count=$(fetches)
  same "$hold/$start: times the source was fetched" 1 "$count"
  # Each run's folder is the one that stays: none was removed and put back under it.
  inode=$(stat -c %i "$finished")
  for name in first second; do
    same "$hold/$start: the inode of the folder the $name run used, then and now" \
      "$inode" "$(<"$work/$name.inode")"
  done
  local file
  for file in .complete lib/libSDL3.so; do
    [ -f "$finished/$file" ] || fail "$hold/$start: no $file in $finished"
  done
  local left
  left=$(entries)
  same "$hold/$start: the cache's entries" "$finished" "$left"
  echo "$hold, $start: both passed with one build of $finished"
}

shared() {
  echo "== two builds of one entry at once share one build"
  local run
  for run in configure:together configure:staggered build:staggered install:staggered; do
    together "${run%%:*}" "${run#*:}"
  done

  echo "== a process the build leaves running holds no lock"
  rm -rf "$cache" "$work/fetches" "$gate"
  mkdir -p "$gate"
  unset VELMORA_FAKE_SDL_HOLD
  export VELMORA_FAKE_SDL_LINGER=$gate
  local status pid
  status=$(build script none)
  [ "$status" = 0 ] || { cat "$work/err"; fail "the build that leaves a process failed"; }
  pid=$(<"$gate/lingerer.pid")
  kill -0 "$pid" || fail "the stand-in left no process running"
  unset VELMORA_FAKE_SDL_LINGER
  startRun second
  waitUntil "the next run to end or wait" endedOrWaits second
  if waitsForLock second; then
    fail "the next run waits for a lock that the process left running holds"
  fi
  pid=$(<"$work/second.pid")
  status=0
  wait "$pid" || status=$?
  [ "$status" = 0 ] || { cat "$work/second.err"; fail "the next run failed ($status)"; }
  same "what the next run printed" "$finished" "$(<"$work/second.out")"
  echo "the next run used the folder while the process the build left still runs"
  echo "cache build: builds at once wait for one another and use one whole folder"
}

case "$mode" in
  failures) failures ;;
  shared) shared ;;
  *) fail "unknown mode $mode" ;;
esac

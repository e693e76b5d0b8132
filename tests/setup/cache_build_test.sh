#!/usr/bin/env bash
# The cache of source builds over a stand-in SDL source (fake_sdl/) that apt fetches from no
# network: whichever step fails (configure, driver check, build, install half-way), the run
# fails and no cache folder, finished or not, is left; called from an `if`, where errexit is
# off, too. A run where every step passes leaves a marked folder that the next run uses
# without fetching, and takes the place of an older unmarked one.
# Usage: cache_build_test.sh SOURCE_DIR
set -euo pipefail

source=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-cache-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

kVersion=3.9.1
export XDG_CACHE_HOME="$work/cache"
cache="$XDG_CACHE_HOME/velmora"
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
      ' check "$source/scripts/debian.sh" "$cache" >"$work/out" 2>"$work/err" || status=$?
      ;;
  esac
  echo "$status"
}

# Cache entries, hidden ones (a build's scratch folder) included.
entries() { find "$cache" -mindepth 1 -maxdepth 1 2>/dev/null | sort; }

echo "== a failing step leaves no cache folder and fails the run"
# The driver check is scripts/sdl3.sh's own.
for run in script:configure script:driver script:build script:install \
  if:configure if:build if:install; do
  caller=${run%%:*} fault=${run#*:}
  rm -rf "$cache" "$work/fetches"
  status=$(build "$caller" "$fault")
  [ -f "$work/fetches" ] || { cat "$work/err"; fail "$caller/$fault: the source was not fetched"; }
  [ "$status" != 0 ] || fail "$caller/$fault: the run passed"
  [ -z "$(entries)" ] || fail "$caller/$fault: the cache holds $(entries)"
  echo "$caller, $fault fails: status $status, cache empty"
done

echo "== an unmarked folder of the same name is not used, and a good run replaces it"
rm -rf "$cache" "$work/fetches"
mkdir -p "$finished/lib"
touch "$finished/lib/libSDL3.so"
[ "$(build script build)" != 0 ] || fail "the unmarked folder was taken for a finished build"
[ ! -e "$finished/.complete" ] || fail "a failed build marked the older folder"
[ "$(build script none)" = 0 ] || { cat "$work/err"; fail "the good build failed"; }
[ "$(cat "$work/out")" = "$finished" ] || fail "printed '$(cat "$work/out")', not $finished"
for file in .complete lib/libSDL3.so; do
  [ -f "$finished/$file" ] || fail "no $file in $finished"
done
[ "$(entries)" = "$finished" ] || fail "the cache holds $(entries)"

echo "== the next run uses it without fetching anything"
rm -f "$work/fetches"
[ "$(build script configure)" = 0 ] || { cat "$work/err"; fail "the cached build was not used"; }
[ "$(cat "$work/out")" = "$finished" ] || fail "printed '$(cat "$work/out")', not $finished"
[ ! -f "$work/fetches" ] || fail "the source was fetched again"
echo "cache build: no failed step leaves a folder; a finished one is used"

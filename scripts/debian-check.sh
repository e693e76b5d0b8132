#!/usr/bin/env bash
# The committed tree (HEAD) on fresh minimal roots of one Debian release, as a new user would
# meet it:
#   suite  ./test.sh as root installs everything itself, builds with no compiler warning and
#          passes; the game links the SDL3 the set-up picks for the release (below); the
#          Debian package built there then passes scripts/package-check.sh on another fresh
#          root of the same release;
#   plain  with only a compiler, CMake, Ninja and the GL headers, a plain configure stops and
#          names the ways to get SDL3; following the release's way, a plain configure and
#          build makes build/velmora and nothing else, with no compiler warning, and the test
#          and benchmark options stop naming the package they need.
# SDL3 per release: bookworm has no libsdl3-dev, so SDL3 is our own source build from the
# cache (scripts/sdl3.sh); trixie and testing use the distribution's libsdl3-dev and build
# nothing of SDL.
# Both run at once, each in its own root; the roots are removed at the end unless
# VELMORA_KEEP_ROOTS=1, and the logs are kept when a check fails. Needs root
# (scripts/debian-root.sh).
# Usage: scripts/debian-check.sh bookworm|trixie|testing
# shellcheck disable=SC2317  # the checks run through trap and timed, which shellcheck cannot see
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib/common.sh
source "$top/scripts/lib/common.sh"
roots="$top/scripts/debian-root.sh"
release=${1:-}
case "$release" in
  bookworm) sdl=cache ;;
  trixie | testing) sdl=package ;;
  *)
    sed -n 's/^# Usage: //p' "$0" >&2
    exit 2
    ;;
esac
logAs "debian-check $release"

[ "$EUID" = 0 ] || die "needs root (debootstrap, mount and chroot)"
commit=$(git -C "$top" rev-parse HEAD)
changes=$(git -C "$top" status --porcelain --untracked-files=no)
[ -z "$changes" ] ||
  log "note: uncommitted changes are not part of the check, only $commit"

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-debian-$release.XXXXXX")
# shellcheck disable=SC2329  # run by the trap below; newer shellcheck does not see it
cleanup() {
  if [ "${VELMORA_KEEP_ROOTS:-0}" = 1 ]; then
    log "roots kept in $work"
    return
  fi
  local dir
  for dir in "$work"/suite "$work"/plain; do
    [ -e "$dir" ] && "$roots" remove "$dir"
  done
  if [ "${failed:-1}" = 0 ]; then
    rm -rf --one-file-system "$work"
  else
    log "logs kept in $work"
  fi
}
trap cleanup EXIT

# newRoot NAME: a fresh root with the committed tree cloned into /root/velmora.
newRoot() {
  local dir="$work/$1"
  "$roots" make "$release" "$dir"
  git clone -q --no-checkout "$top" "$dir/root/velmora"
  git -C "$dir/root/velmora" checkout -q --detach "$commit"
}

# Shell functions both checks use inside the root.
# shellcheck disable=SC2016  # expanded inside the root
kInRoot='
  fail() { echo "FAIL: $*"; exit 1; }
  # noWarnings LOG: no compiler warning on this project'\''s own sources in LOG.
  noWarnings() {
    local found
    found=$(grep -E "^/root/velmora/[^:]+:[0-9]+:([0-9]+:)? warning:|^cc1(plus)?: warning:" "$1" || true)
    [ -z "$found" ] || { echo "$found"; fail "the build warns"; }
    echo "no compiler warning on the project'\''s sources"
  }
  # What apt offers of libsdl3-dev, or nothing.
  sdlCandidate() {
    apt-cache policy libsdl3-dev 2>/dev/null | awk "/Candidate:/ && \$2 != \"(none)\" { print \$2 }"
  }
'

# The whole suite, then what it used: the SDL3 of the release's way.
# shellcheck disable=SC2329  # run through timed below
suiteCheck() {
  # shellcheck disable=SC2016  # expanded inside the root
  "$roots" run "$work/suite" bash -euo pipefail -c "$kInRoot"'
    sdl=$1
    cd /root/velmora
    ./test.sh 2>&1 | tee /tmp/test.log
    echo "== compiler warnings"
    noWarnings /tmp/test.log
    echo "== what the game links"
    ldd build/velmora | grep -i sdl
    linked=$(readlink -f "$(ldd build/velmora | awk "/libSDL3.so.0 =>/ { print \$3 }")")
    built=$(compgen -G "/root/.cache/velmora/sdl3-*" || true)
    case "$sdl" in
      package)
        dpkg -S "$linked" || fail "$linked is not the distribution SDL3"
        dpkg-query -W libsdl3-dev
        [ -z "$built" ] || fail "SDL3 was built from source: $built"
        summary="the distribution SDL3, nothing of SDL built"
        ;;
      cache)
        case "$linked" in
          /root/.cache/velmora/sdl3-*/lib/libSDL3.so*) ;;
          *) fail "$linked is not the cached SDL3 source build" ;;
        esac
        if dpkg -S "$linked" 2>/dev/null; then fail "$linked belongs to a package"; fi
        [ -z "$(sdlCandidate)" ] || fail "apt offers libsdl3-dev $(sdlCandidate) here"
        if dpkg-query -W -f "\${Status}" libsdl3-dev 2>/dev/null | grep -q "ok installed"; then
          fail "libsdl3-dev is installed"
        fi
        summary="SDL3 built from source into $(dirname "$(dirname "$linked")"), no libsdl3-dev"
        ;;
    esac
    echo "== the Debian package"
    cmake --build build --target package
    echo "suite: passed with $summary"
  ' check "$sdl"
}

# Plain CMake with the fewest packages: first without SDL3, then the release's way to it.
# shellcheck disable=SC2329  # run through timed below
plainCheck() {
  # shellcheck disable=SC2016  # expanded inside the root
  "$roots" run "$work/plain" bash -euo pipefail -c "$kInRoot"'
    sdl=$1
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends build-essential cmake ninja-build libgl-dev
    cd /root/velmora
    echo "== plain configure without SDL3"
    if cmake -S . -B build -G Ninja >/tmp/configure.log 2>&1; then
      fail "configure passed without SDL3"
    fi
    cat /tmp/configure.log
    for hint in libsdl3-dev scripts/sdl3.sh CMAKE_PREFIX_PATH; do
      grep -q "$hint" /tmp/configure.log || fail "the error does not name $hint"
    done
    rm -rf build
    # What a plain configure adds to find SDL3: nothing for the distribution package.
    sdlArgs=()
    case "$sdl" in
      package)
        echo "== plain configure and build with libsdl3-dev"
        apt-get install -y -q --no-install-recommends libsdl3-dev
        ;;
      cache)
        echo "== plain configure and build with SDL3 from scripts/sdl3.sh"
        [ -z "$(sdlCandidate)" ] || fail "apt offers libsdl3-dev $(sdlCandidate) here"
        # What scripts/sdl3.sh needs, as the scripts'\'' library lists it.
        source scripts/lib/sdl3-options.sh
        apt-get install -y -q --no-install-recommends "${sdlBuildPackages[@]}"
        prefix=$(scripts/sdl3.sh)
        sdlArgs=("-DCMAKE_PREFIX_PATH=$prefix")
        ;;
    esac
    cmake -S . -B build "${sdlArgs[@]}"
    cmake --build build 2>&1 | tee /tmp/build.log
    noWarnings /tmp/build.log
    test -x build/velmora || fail "no build/velmora"
    if [ "$sdl" = cache ]; then
      ldd build/velmora | grep -F "$prefix/lib/libSDL3.so" ||
        fail "build/velmora does not link the SDL3 of $prefix"
    fi
    if find build -name "velmora_*test*" -type f -perm -u+x | grep -q .; then
      fail "a plain build made test programs"
    fi
    echo "== the test and benchmark options without their libraries"
    for option in VELMORA_BUILD_TESTS:libgtest-dev VELMORA_BUILD_BENCH:libbenchmark-dev; do
      if cmake -S . -B "/tmp/${option%%:*}" "${sdlArgs[@]}" "-D${option%%:*}=ON" \
        >"/tmp/${option%%:*}.log" 2>&1; then
        fail "${option%%:*}=ON configured without ${option#*:}"
      fi
      grep -A1 "CMake Error" "/tmp/${option%%:*}.log"
      grep -q "${option#*:}" "/tmp/${option%%:*}.log" || fail "no word of ${option#*:}"
    done
    echo "plain: build/velmora built by a plain configure and build, no tests; the options name their packages"
  ' check "$sdl"
}

# timed NAME FUNCTION: runs FUNCTION with its output in work/NAME.log; prints its time.
timed() {
  local name=$1 started=$SECONDS status=0
  "$2" >"$work/$name.log" 2>&1 || status=$?
  echo "$name $status $((SECONDS - started))" >"$work/$name.result"
  return "$status"
}

started=$SECONDS
log "making the $release roots (commit ${commit:0:12})"
newRoot suite
newRoot plain
log "running the suite and the plain build at once; logs in $work/{suite,plain}.log"
timed suite suiteCheck &
suitePid=$!
timed plain plainCheck &
plainPid=$!
failed=0
wait "$plainPid" || failed=1
wait "$suitePid" || failed=1
if [ "$failed" = 0 ]; then
  log "the package built on $release, on a fresh $release root"
  packageStarted=$SECONDS
  if "$top/scripts/package-check.sh" "$release" "$work"/suite/root/velmora/build/velmora_*.deb \
    >"$work/package.log" 2>&1; then
    echo "package 0 $((SECONDS - packageStarted))" >"$work/package.result"
  else
    echo "package $? $((SECONDS - packageStarted))" >"$work/package.result"
    failed=1
  fi
fi

for name in plain suite package; do
  [ -f "$work/$name.result" ] || continue
  read -r _ status seconds <"$work/$name.result"
  if [ "$status" = 0 ]; then
    log "$name: passed in $seconds s"
    # The suite's two CTest summaries: the sanitized unit tests, then all tests.
    [ "$name" = suite ] && grep -E "^[0-9]+% tests passed" "$work/$name.log" >&2
    tail -n 4 "$work/$name.log" >&2
  else
    log "$name: FAILED (exit $status) after $seconds s; the end of $work/$name.log:"
    tail -n 150 "$work/$name.log" >&2
  fi
done
log "finished in $((SECONDS - started)) s"
exit "$failed"

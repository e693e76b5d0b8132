#!/usr/bin/env bash
# The committed tree (HEAD) on fresh minimal Debian 13 roots, as a new user would meet it:
#   suite  ./test.sh as root installs everything itself and passes; the game links the
#          distribution's SDL3 and nothing of SDL is built; the Debian package built there
#          then passes scripts/package-check.sh on another fresh Debian 13 root;
#   plain  with only a compiler, CMake, Ninja and the GL headers, a plain configure stops and
#          names the way to get SDL3; with libsdl3-dev added, a plain configure and build
#          makes build/velmora and nothing else, and the test and benchmark options stop
#          naming the package they need.
# Both run at once, each in its own root; the roots are removed at the end unless
# VELMORA_KEEP_ROOTS=1, and the logs are kept when a check fails. Needs root (scripts/debian-root.sh). Usage: scripts/debian13-check.sh
# shellcheck disable=SC2317  # the checks run through trap and timed, which shellcheck cannot see
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
roots="$top/scripts/debian-root.sh"
release=trixie
log() { echo "[debian13] $*" >&2; }

[ "$(id -u)" = 0 ] || { log "needs root (debootstrap, mount and chroot)"; exit 1; }
commit=$(git -C "$top" rev-parse HEAD)
[ -z "$(git -C "$top" status --porcelain --untracked-files=no)" ] ||
  log "note: uncommitted changes are not part of the check, only $commit"

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-debian13.XXXXXX")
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

# The whole suite, then what it used: the system's SDL3, no SDL source build.
suiteCheck() {
  # shellcheck disable=SC2016  # expanded inside the root
  "$roots" run "$work/suite" bash -euo pipefail -c '
    cd /root/velmora
    ./test.sh
    echo "== what the game links"
    ldd build/velmora | grep -i sdl
    linked=$(readlink -f "$(ldd build/velmora | awk "/libSDL3.so.0 =>/ { print \$3 }")")
    dpkg -S "$linked" || { echo "FAIL: $linked is not the distribution SDL3"; exit 1; }
    dpkg-query -W libsdl3-dev
    if compgen -G "/root/.cache/velmora/sdl3-*" >/dev/null; then
      echo "FAIL: SDL3 was built from source"
      exit 1
    fi
    echo "== the Debian package"
    cmake --build build --target package
    echo "suite: passed with the distribution SDL3, nothing of SDL built"
  '
}

# Plain CMake with the fewest packages: first without SDL3, then with libsdl3-dev.
plainCheck() {
  # shellcheck disable=SC2016  # expanded inside the root
  "$roots" run "$work/plain" bash -euo pipefail -c '
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends build-essential cmake ninja-build libgl-dev
    cd /root/velmora
    echo "== plain configure without SDL3"
    if cmake -S . -B build -G Ninja >/tmp/configure.log 2>&1; then
      echo "FAIL: configure passed without SDL3"
      exit 1
    fi
    cat /tmp/configure.log
    for hint in libsdl3-dev scripts/sdl3.sh CMAKE_PREFIX_PATH; do
      grep -q "$hint" /tmp/configure.log || { echo "FAIL: the error does not name $hint"; exit 1; }
    done
    echo "== plain configure and build with libsdl3-dev"
    apt-get install -y -q --no-install-recommends libsdl3-dev
    rm -rf build
    cmake -S . -B build
    cmake --build build
    test -x build/velmora || { echo "FAIL: no build/velmora"; exit 1; }
    if find build -name "velmora_*test*" -type f -perm -u+x | grep -q .; then
      echo "FAIL: a plain build made test programs"
      exit 1
    fi
    echo "== the test and benchmark options without their libraries"
    for option in VELMORA_BUILD_TESTS:libgtest-dev VELMORA_BUILD_BENCH:libbenchmark-dev; do
      if cmake -S . -B "/tmp/${option%%:*}" "-D${option%%:*}=ON" >"/tmp/${option%%:*}.log" 2>&1; then
        echo "FAIL: ${option%%:*}=ON configured without ${option#*:}"
        exit 1
      fi
      grep -A1 "CMake Error" "/tmp/${option%%:*}.log"
      grep -q "${option#*:}" "/tmp/${option%%:*}.log" || { echo "FAIL: no word of ${option#*:}"; exit 1; }
    done
    echo "plain: build/velmora built by a plain configure and build, no tests; the options name their packages"
  '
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
    tail -n 4 "$work/$name.log" >&2
  else
    log "$name: FAILED (exit $status) after $seconds s; the end of $work/$name.log:"
    tail -n 150 "$work/$name.log" >&2
  fi
done
log "finished in $((SECONDS - started)) s"
exit "$failed"

#!/usr/bin/env bash
# ./run.sh's set-up twice on a fresh copy of the sources: the first run configures and builds
# the game, the second must configure nothing and build nothing, whichever SDL3 the machine
# has (the system's, or the cached source build that needs SDL3_DIR named).
# Usage: second_run_test.sh SOURCE_DIR
set -euo pipefail
# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/../../scripts/lib/common.sh"

source=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-setup.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $*"; }

step "copying the sources without their build trees into $work/src"
mkdir "$work/src"
tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$work/src" -xf -
tree="$work/src/build"

step "first run: configures and builds build/velmora"
"$work/src/scripts/setup.sh" run >"$work/first.log" 2>&1 || { cat "$work/first.log"; fail "first run"; }
grep -q '^-- Configuring done' "$work/first.log" || { cat "$work/first.log"; fail "the first run did not configure"; }
[ -x "$tree/velmora" ] || fail "no build/velmora after the first run"
grep '^SDL3_DIR:' "$tree/CMakeCache.txt" || true
cacheBefore=$(stat -c '%Y %s' "$tree/CMakeCache.txt")
sumBefore=$(sha256sum <"$tree/CMakeCache.txt")

step "second run: nothing to configure, nothing to build"
sleep 1  # so a rewritten cache would show a newer time
"$work/src/scripts/setup.sh" run >"$work/second.log" 2>&1 || { cat "$work/second.log"; fail "second run"; }
cat "$work/second.log"
if grep -E '^-- (Configuring|Generating) done|Re-running CMake' "$work/second.log"; then
  fail "the second run configured again"
fi
cacheAfter=$(stat -c '%Y %s' "$tree/CMakeCache.txt")
sumAfter=$(sha256sum <"$tree/CMakeCache.txt")
[ "$cacheAfter" = "$cacheBefore" ] || fail "CMakeCache.txt was rewritten"
[ "$sumAfter" = "$sumBefore" ] || fail "CMakeCache.txt changed"
grep -q 'ninja: no work to do' "$work/second.log" || fail "the second run built something"
echo "second run: configured nothing, built nothing"

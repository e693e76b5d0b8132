#!/usr/bin/env bash
# scripts/release.sh's plumbing, on a git repository made from this tree, with the heavy
# commands stood in for (stand_in.sh): the tarball is the real git archive, the rest is
# the script's own handling of each part's files, status and log.
#   tagged          HEAD carries vVERSION: every file, SHA256SUMS that verifies, a tarball
#                   of 0644 files and 0755 folders without the repository's own files, and
#                   BUILDINFO with the tag, each build's SDL3 and emscripten's tools;
#   untagged        the tag names the commit before: the same files, and "not a release
#                   build" first and last;
#   twice           --twice: the second build, under umask 077 and another time zone, gives
#                   the same SHA256SUMS;
#   fail:PART       PART fails: non-zero exit, no SHA256SUMS (not an earlier run's either),
#                   the last line names the part's log, kept while the temporary folder goes.
# Usage: plumbing_test.sh CASE SOURCE_DIR   (KEEP=1 keeps its folder, to look at afterwards)
set -euo pipefail
shopt -s inherit_errexit

case=$1
source=$(cd "$2" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $*"; }

version=$(sed -n 's/^project(Velmora VERSION \([0-9][0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"

# An unpacked source tarball has no .gitattributes, and its commit time is filled in
# already: only the failures can be tried from it.
if [ ! -f "$source/.gitattributes" ] && [ "${case#fail:}" = "$case" ]; then
  echo "SKIP: $source is not a git checkout's tree (no .gitattributes)"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-release-test.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

git() { command git -c user.name=Test -c user.email=test@velmora.invalid -c init.defaultBranch=main "$@"; }

step "a repository of this tree"
repo="$work/repo"
mkdir "$repo"
tar -C "$source" --exclude='./build*' --exclude=./.git --exclude=./node_modules \
  --exclude=./dist -cf - . | tar -C "$repo" -xf -
git -C "$repo" init -q
git -C "$repo" add -A
git -C "$repo" commit -q -m "the tree"
if [ "$case" = untagged ]; then
  git -C "$repo" tag "v$version"
  echo "a later change" >>"$repo/README.md"
  git -C "$repo" commit -q -am "after the tag"
elif [ "$case" = tagged ]; then
  git -C "$repo" tag -a "v$version" -m "Velmora $version"
fi
commitTime=$(git -C "$repo" log -1 --format=%ct)

# The Debian 13 root scripts/web.sh builds in, as far as BUILDINFO reads it: its dpkg status.
admin="$work/cache/velmora/web/root-trixie-test/var/lib/dpkg"
mkdir -p "$admin"
touch "$admin/../../../.prepared"
{
  stanza() {
    printf 'Package: %s\nStatus: install ok installed\nMaintainer: Test\nArchitecture: amd64\nVersion: %s\n' "$1" "$2"
    [ -z "${3:-}" ] || printf 'Depends: %s\n' "$3"
    echo
  }
  stanza emscripten 3.1.69+dfsg-3 "binaryen, clang-19, lld-19 | lld, llvm-19, nodejs (>= 12), python3:any"
  stanza binaryen 120-4
  stanza clang-19 1:19.1.7-3+b1
  stanza lld-19 1:19.1.7-3+b1
  stanza llvm-19 1:19.1.7-3+b1
  stanza nodejs 20.19.2+dfsg-1+deb13u3
  stanza python3 3.13.5-1
  stanza cmake 3.31.6-2
  stanza ninja-build 1.12.1-1
} >"$admin/status"

step "scripts/release.sh, case $case"
# An earlier run's checksums, which a failed run must not leave standing.
mkdir -p "$repo/dist/$version" "$repo/dist/$version-rebuild"
echo "an earlier run" | tee "$repo/dist/$version/SHA256SUMS" >"$repo/dist/$version-rebuild/SHA256SUMS"
mkdir "$work/tmp"
fails=""
[ "${case#fail:}" = "$case" ] || fails=${case#fail:}
status=0
options=()
[ "$case" != twice ] || options=(--twice)
env XDG_CACHE_HOME="$work/cache" TMPDIR="$work/tmp" VELMORA_RELEASE_FAIL="$fails" \
  VELMORA_RELEASE_STUB="$source/tests/release/stand_in.sh" STAND_IN_LOG="$work/stand-in.log" \
  bash "$repo/scripts/release.sh" "${options[@]}" >"$work/stdout" 2>"$work/stderr" || status=$?
cat "$work/stderr"
out="$repo/dist/$version"

leftover=$(find "$work/tmp" -mindepth 1 -maxdepth 1)
[ -z "$leftover" ] || fail "the temporary folder stayed: $leftover"
lastLine=$(tail -n 1 "$work/stderr")
firstLine=$(head -n 1 "$work/stderr")

if [ -n "$fails" ]; then
  [ "$status" != 0 ] || fail "the release exits 0 although the $fails part failed"
  sums=$(find "$repo/dist" -name SHA256SUMS)
  [ -z "$sums" ] || fail "a failed release left $sums"
  case "$lastLine" in
    *"FAILED"*" is $repo/dist/"*.log) ;;
    *) fail "the last line names no log under dist/: $lastLine" ;;
  esac
  logFile=${lastLine##* is }
  [ -f "$logFile" ] || fail "the log the last line names is gone: $logFile"
  grep -q "VELMORA_RELEASE_FAIL=$fails: this part fails on purpose" "$logFile" ||
    { cat "$logFile"; fail "$logFile is not the failed part's log"; }
  echo "the $fails part failed: exit $status, no SHA256SUMS, the log kept in $logFile"
  exit 0
fi

[ "$status" = 0 ] || fail "the release failed (exit $status)"
printed=$(tail -n 1 "$work/stdout")
[ "$printed" = "$out" ] || fail "the last line of the output is '$printed', not $out"

step "the files and SHA256SUMS"
expected=(BUILDINFO SHA256SUMS "velmora-$version-web.zip" "velmora-$version-win64-setup.exe"
          "velmora-$version-win64.zip" "velmora-$version.tar.gz"
          "velmora_$version-1~deb12_amd64.deb" "velmora_$version-1~deb13_amd64.deb")
actual=$(cd "$out" && find . -type f -printf '%f\n' | LC_ALL=C sort)
wanted=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
[ "$actual" = "$wanted" ] || fail "the release holds [$actual]"
(cd "$out" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not verify"
summed=$(wc -l <"$out/SHA256SUMS")
[ "$summed" = 7 ] || fail "SHA256SUMS covers $summed files, not the 7 others"

if [ "$case" = twice ]; then
  step "the second build"
  cmp "$out/SHA256SUMS" "$out-rebuild/SHA256SUMS" || fail "the two builds differ"
  grep -q "^\[release\] --twice: both builds are the same bytes" "$work/stderr" ||
    fail "the script does not say the builds are the same"
fi

step "the tarball"
tar -tvzf "$out/velmora-$version.tar.gz" >"$work/entries"
writable=$(awk 'substr($1, 6, 1) == "w" || substr($1, 9, 1) == "w"' "$work/entries")
[ -z "$writable" ] || fail "entries others may write: $writable"
awk '{ print substr($1, 1, 1) substr($1, 2, 9) }' "$work/entries" | sort -u >"$work/modes"
unexpected=$(grep -vxE -- '-rw-r--r--|-rwxr-xr-x|drwxr-xr-x' "$work/modes" || true)
[ -z "$unexpected" ] || fail "modes other than 0644, 0755: $unexpected"
for name in .gitattributes .gitignore .clang-format .ci/; do
  if grep -qF " velmora-$version/$name" "$work/entries"; then fail "the tarball carries $name"; fi
done
grep -qF " velmora-$version/scripts/release.sh" "$work/entries" || fail "the tarball lacks the scripts"
stamped=$(tar -xzOf "$out/velmora-$version.tar.gz" "velmora-$version/cmake/source-date-epoch")
[ "$stamped" = "$commitTime" ] || fail "cmake/source-date-epoch holds '$stamped', not $commitTime"

step "BUILDINFO"
info="$out/BUILDINFO"
expectLine() { grep -qxF -- "$1" "$info" || { cat "$info"; fail "BUILDINFO lacks the line: $1"; }; }
expectLine "SOURCE_DATE_EPOCH=$commitTime"
expectLine "SDL3 3.2.10: built from Debian's source package libsdl3 3.2.10+ds-1 (sdl3-reproducible-3.2.10+ds-1)"
expectLine "SDL3 3.2.10: built from Debian's source package libsdl3 3.2.10+ds-1 (sdl3-3.2.10+ds-1-emscripten-3.1.69+dfsg-3)"
expectLine "SDL3 3.2.10: built from Debian's source package libsdl3 3.2.10+ds-1 (sdl3-3.2.10+ds-1-x11-wayland-offscreen)"
expectLine "SDL3 3.2.20: Debian's package libsdl3-dev 3.2.20+ds-2"
for tool in "emscripten 3.1.69+dfsg-3" "clang-19 1:19.1.7-3+b1" "lld-19 1:19.1.7-3+b1" \
  "llvm-19 1:19.1.7-3+b1" "binaryen 120-4" "nodejs 20.19.2+dfsg-1+deb13u3"; do
  expectLine "$tool amd64"
done
if grep -n "not installed" "$info" | grep -vE "^[0-9]+:(wine|nsis|mingw|gcc-mingw|g\+\+-mingw|binutils-mingw|icoutils|librsvg2-bin|netpbm|cmake|ninja-build)"; then
  fail "BUILDINFO misses a tool of the web or Debian builds"
fi

step "tag"
notRelease="NOT A RELEASE BUILD"
if [ "$case" = tagged ]; then
  expectLine "Tag: v$version"
  if grep -n "$notRelease" "$work/stderr" "$info"; then fail "a tagged build called not a release"; fi
else
  grep -q "^Tag: none; $notRelease" "$info" || fail "BUILDINFO does not say it is not a release build"
  case "$firstLine" in *"$notRelease"*) ;; *) fail "the first line does not say: $notRelease" ;; esac
  case "$lastLine" in *"$notRelease"*) ;; *) fail "the last line does not say: $notRelease" ;; esac
fi
entries=$(wc -l <"$work/entries")
lines=$(wc -l <"$info")
echo "case $case: $entries tarball entries, $lines lines of BUILDINFO"

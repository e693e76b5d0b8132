#!/usr/bin/env bash
# The version and its release date are written once, in the top CMakeLists.txt.
#   one-place  a copy of the sources with only those two changed makes a package, manual
#              page, AppStream data, changelog and web README that carry the new ones and
#              not the old version;
#   changelog  CHANGELOG.md's newest release is that version and date, and the AppStream
#              data lists CHANGELOG.md's releases, in its order.
# Usage: version_test.sh one-place|changelog SOURCE_DIR BUILD_DIR
set -euo pipefail
# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/../../scripts/lib/common.sh"

mode=$1
source=$(cd "$2" && pwd)
build=$(cd "$3" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $*"; }

version=$(sed -n 's/^project(Velmora VERSION \([0-9][0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
date=$(sed -n 's/^set(VELMORA_RELEASE_DATE \([0-9-]*\))$/\1/p' "$source/CMakeLists.txt")
{ [ -n "$version" ] && [ -n "$date" ]; } || fail "no version or release date in CMakeLists.txt"
echo "version $version, released $date"

# expect FILE TEXT: FILE holds TEXT as it stands.
expect() {
  grep -qF -- "$2" "$1" || { cat "$1"; fail "$(basename "$1") lacks: $2"; }
}

# absent FILE TEXT: FILE does not hold TEXT.
absent() {
  if grep -nF -- "$2" "$1"; then fail "$(basename "$1") still has: $2"; fi
}

work=""
trap '[ -z "$work" ] || rm -rf "$work"' EXIT

oneplace() {
  local newVersion=9.8.7 newDate=2031-02-03 newRfcDate="Mon, 03 Feb 2031 12:00:00 +0000"
  work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-version.XXXXXX")
  step "a copy of the sources with version $newVersion and date $newDate"
  mkdir "$work/src"
  tar -C "$source" --exclude='./build*' --exclude=./.git --exclude=./node_modules \
    --exclude=./dist -cf - . | tar -C "$work/src" -xf -
  sed -i -e "s/^project(Velmora VERSION $version /project(Velmora VERSION $newVersion /" \
    -e "s/^set(VELMORA_RELEASE_DATE $date)$/set(VELMORA_RELEASE_DATE $newDate)/" \
    "$work/src/CMakeLists.txt"
  local changed
  changed=$(diff "$source/CMakeLists.txt" "$work/src/CMakeLists.txt" | grep -c '^>' || true)
  [ "$changed" = 2 ] ||
    fail "the copy's CMakeLists.txt does not differ in exactly the two lines"

  step "configuring and packing it with this tree's SDL3"
  local options=(-G Ninja -DCMAKE_BUILD_TYPE=Release) variable value
  for variable in CMAKE_PREFIX_PATH SDL3_DIR; do
    value=$(sed -n "s/^$variable:[A-Z]*=//p" "$build/CMakeCache.txt")
    [ -z "$value" ] || options+=("-D$variable=$value")
  done
  cmake -S "$work/src" -B "$work/build" "${options[@]}" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; fail "configure"; }
  cmake --build "$work/build" --target package >"$work/build.log" 2>&1 ||
    { tail -n 40 "$work/build.log"; fail "package"; }

  local revision deb
  revision=$(sed -n 's/^VELMORA_DEBIAN_REVISION:[A-Z]*=//p' "$work/build/CMakeCache.txt")
  deb="$work/build/velmora_${newVersion}-${revision}_amd64.deb"
  [ -f "$deb" ] || { ls "$work/build"; fail "no $(basename "$deb")"; }
  local packaged
  packaged=$(dpkg-deb -f "$deb" Version)
  [ "$packaged" = "$newVersion-$revision" ] || fail "the package's version: $packaged"
  dpkg-deb -x "$deb" "$work/unpacked"
  gzip -dc "$work/unpacked/usr/share/man/man6/velmora.6.gz" >"$work/velmora.6"
  gzip -dc "$work/unpacked/usr/share/doc/velmora/changelog.Debian.gz" >"$work/changelog.Debian"

  step "what the package and the tree carry"
  local metainfo="$work/unpacked/usr/share/metainfo/org.velmora.Velmora.metainfo.xml"
  expect "$work/velmora.6" ".TH VELMORA 6 $newDate \"Velmora $newVersion\""
  expect "$metainfo" "<release version=\"$newVersion\" date=\"$newDate\">"
  expect "$work/changelog.Debian" "velmora ($newVersion-$revision) "
  expect "$work/changelog.Debian" "  $newRfcDate"
  expect "$work/build/web/README.txt" "This is Velmora $newVersion, released on $newDate."
  local file
  for file in "$work/velmora.6" "$work/changelog.Debian" "$work/build/web/README.txt"; do
    absent "$file" "$version"
  done
  echo "one place: the package, manual page, AppStream data, changelog and web README follow it"
}

changelog() {
  local metainfo="$build/install/org.velmora.Velmora.metainfo.xml"
  [ -f "$metainfo" ] || fail "no $metainfo"
  local newest
  newest=$(grep -m1 -E '^## \[[0-9]' "$source/CHANGELOG.md" || true)
  [ "$newest" = "## [$version] - $date" ] ||
    fail "CHANGELOG.md's newest release is '$newest', not '## [$version] - $date'"
  grep -q '^## \[Unreleased\]' "$source/CHANGELOG.md" || fail "CHANGELOG.md has no Unreleased section"
  local fromChangelog fromMetainfo
  fromChangelog=$(sed -n 's/^## \[\([0-9][0-9.]*\)\] - \([0-9-]*\)$/\1 \2/p' "$source/CHANGELOG.md")
  fromMetainfo=$(sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' "$metainfo")
  [ "$fromChangelog" = "$fromMetainfo" ] ||
    fail "the releases differ: CHANGELOG.md has [$fromChangelog], the AppStream data [$fromMetainfo]"
  local releases
  releases=$(wc -l <<<"$fromChangelog")
  echo "changelog: $releases release(s), the newest $version of $date, in both"
}

case "$mode" in
  one-place) oneplace ;;
  changelog) changelog ;;
  *) fail "unknown mode $mode" ;;
esac

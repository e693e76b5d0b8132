#!/usr/bin/env bash
# This machine's Debian release and apt mirror, and Debian source packages fetched through
# a private apt state (the system's own lists stay untouched). Source it; it defines
# functions and the archive keyring's path only.

# shellcheck source=scripts/lib/common.sh
source "${BASH_SOURCE[0]%/*}/common.sh"

debianKeyring=/usr/share/keyrings/debian-archive-keyring.gpg

# osReleaseField NAME [FILE]: NAME's value in FILE (this system's /etc/os-release), or nothing.
osReleaseField() {
  # shellcheck source=/dev/null  # the running system's own file, or the one named
  (. "${2:-/etc/os-release}" && echo "${!1:-}")
}

# debianRelease [FILE]: this system's release as scripts/debian-root.sh names it. Testing
# (and unstable) call themselves by the next release's code name and carry no VERSION_ID,
# which a stable release always has.
debianRelease() {
  local versionId
  versionId=$(osReleaseField VERSION_ID "${1:-}")
  if [ -n "$versionId" ]; then
    osReleaseField VERSION_CODENAME "${1:-}"
  else
    echo testing
  fi
}

# The first plain Debian archive URI of this machine's apt sources (not the security one),
# from deb822 files or the one-line format. Testing's sources may name it by its code name
# or as "testing" (scripts/debian-root.sh writes the latter); either counts.
debianMirror() {
  local codename alias file found uris=""
  codename=$(osReleaseField VERSION_CODENAME)
  alias=$(debianRelease /etc/os-release)
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    found=$(awk -v want="$codename" -v alias="$alias" '
      BEGIN { RS=""; FS="\n" }
      {
        uris=""; suites=""; types="";
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^URIs:/)   { uris = $i;   sub(/^URIs:[ \t]*/, "", uris) }
          if ($i ~ /^Suites:/) { suites = $i; sub(/^Suites:[ \t]*/, "", suites) }
          if ($i ~ /^Types:/)  { types = $i;  sub(/^Types:[ \t]*/, "", types) }
        }
        n = split(suites, s, /[ \t]+/)
        for (k = 1; k <= n; k++) if ((s[k] == want || s[k] == alias) && types ~ /deb/) { split(uris, u, /[ \t]+/); print u[1]; next }
      }' "$file")
    uris+="$found"$'\n'
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    found=$(awk -v want="$codename" -v alias="$alias" '
      { sub(/#.*/, ""); sub(/\[[^]]*\]/, "") }
      $1 == "deb" && ($3 == want || $3 == alias) { print $2 }' "$file")
    uris+="$found"$'\n'
  done
  awk 'NF && tolower($0) !~ /security/ { print; exit }' <<<"$uris"
}

# fetchDebianSource PACKAGE SUITE WORKDIR: downloads and unpacks the newest PACKAGE of SUITE
# into WORKDIR/src (apt checks the release signature and every file's hash) and prints
# "VERSION SOURCEDIR". WORKDIR is the caller's to remove.
fetchDebianSource() {
  local package=$1 suite=$2 work=$3 mirror
  mirror=$(debianMirror)
  if [ -z "$mirror" ]; then
    echo "no Debian archive found in this machine's apt sources" >&2
    return 1
  fi
  [ -f "$debianKeyring" ] || { echo "missing $debianKeyring (package debian-archive-keyring)" >&2; return 1; }
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/parts" "$work/src"
  echo "deb-src [signed-by=$debianKeyring] $mirror $suite main" >"$work/sources.list"
  local aptOpts=(
    -o "Dir::State::Lists=$work/lists"
    -o "Dir::Etc::SourceList=$work/sources.list"
    -o "Dir::Etc::SourceParts=$work/parts"
    -o "Dir::Cache=$work/cache"
    -o "APT::Sandbox::User=$(id -un)"
    -q
  )
  apt-get "${aptOpts[@]}" update >&2 || return 1
  local version
  version=$(apt-cache "${aptOpts[@]}" showsrc "$package") || return 1
  version=$(awk '/^Version:/ { print $2; exit }' <<<"$version")
  [ -n "$version" ] || { echo "$package not found in $suite" >&2; return 1; }
  (cd "$work/src" && apt-get "${aptOpts[@]}" source "$package=$version" >&2) || return 1
  local srcDir
  srcDir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -print -quit)
  [ -n "$srcDir" ] || { echo "$package: nothing unpacked" >&2; return 1; }
  echo "$version $srcDir"
}


#!/usr/bin/env bash
# Shared by the scripts that reach Debian's archive: the mirror this machine's apt already
# uses, and source packages fetched through a private apt state so the system's own lists
# stay untouched. Source it; it defines functions only.

debianKeyring=/usr/share/keyrings/debian-archive-keyring.gpg

# The first plain Debian archive URI of this machine's apt sources (not the security one),
# from deb822 files or the one-line format.
debianMirror() {
  local codename
  # shellcheck disable=SC1091  # the running system's own file
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  {
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk -v want="$codename" '
        BEGIN { RS=""; FS="\n" }
        {
          uris=""; suites=""; types="";
          for (i = 1; i <= NF; i++) {
            if ($i ~ /^URIs:/)   { uris = $i;   sub(/^URIs:[ \t]*/, "", uris) }
            if ($i ~ /^Suites:/) { suites = $i; sub(/^Suites:[ \t]*/, "", suites) }
            if ($i ~ /^Types:/)  { types = $i;  sub(/^Types:[ \t]*/, "", types) }
          }
          n = split(suites, s, /[ \t]+/)
          for (k = 1; k <= n; k++) if (s[k] == want && types ~ /deb/) { split(uris, u, /[ \t]+/); print u[1]; next }
        }' "$f"
    done
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed -e 's/#.*//' -e 's/\[[^]]*\]//' |
      awk -v want="$codename" '$1 == "deb" && $3 == want { print $2 }' || true
  } | { grep -v -i security || true; } | head -n 1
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
  version=$(apt-cache "${aptOpts[@]}" showsrc "$package" | awk '/^Version:/ { print $2; exit }')
  [ -n "$version" ] || { echo "$package not found in $suite" >&2; return 1; }
  (cd "$work/src" && apt-get "${aptOpts[@]}" source "$package=$version" >&2) || return 1
  local srcDir
  srcDir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$srcDir" ] || { echo "$package: nothing unpacked" >&2; return 1; }
  echo "$version $srcDir"
}

# installMissing WHAT PACKAGE...: installs the PACKAGEs that are not installed, as root; as
# anyone else prints the line to install them (WHAT names what needs them) and exits 1.
installMissing() {
  local what=$1 missing=() pkg status
  shift
  for pkg in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$pkg")
  done
  [ "${#missing[@]}" = 0 ] && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "$what needs these Debian packages, which are not installed. As root, run:" >&2
    echo "  su -c 'apt-get install --no-install-recommends ${missing[*]}'" >&2
    echo "(or, where sudo is set up: sudo apt-get install --no-install-recommends ${missing[*]})" >&2
    echo "Then run this command again." >&2
    exit 1
  fi
  echo "installing ${missing[*]}" >&2
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -q >&2
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q \
    --no-install-recommends "${missing[@]}" >&2
}

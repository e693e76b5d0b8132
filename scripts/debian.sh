#!/usr/bin/env bash
# The pieces every script shares: errexit inside command substitutions, this machine's
# Debian release and apt mirror, installing missing packages, Debian source packages
# fetched through a private apt state (the system's own lists stay untouched), SDL3's
# build options and the packages they need, and the cache of source builds. Source it; it
# sets one shell option and defines functions and lists only.

# A step that fails inside $(...) stops the script too, as it does outside.
shopt -s inherit_errexit

debianKeyring=/usr/share/keyrings/debian-archive-keyring.gpg

# osReleaseField NAME [FILE]: NAME's value in FILE (this system's /etc/os-release), or nothing.
osReleaseField() {
  # shellcheck disable=SC1090  # the running system's own file, or the one named
  (. "${2:-/etc/os-release}" && echo "${!1:-}")
}

# debianRelease [FILE]: this system's release as scripts/debian-root.sh names it. Testing
# (and unstable) call themselves by the next release's code name and carry no VERSION_ID,
# which a stable release always has.
debianRelease() {
  if [ -n "$(osReleaseField VERSION_ID "${1:-}")" ]; then
    osReleaseField VERSION_CODENAME "${1:-}"
  else
    echo testing
  fi
}

# The first plain Debian archive URI of this machine's apt sources (not the security one),
# from deb822 files or the one-line format. Testing's sources may name it by its code name
# or as "testing" (scripts/debian-root.sh writes the latter); either counts.
debianMirror() {
  local codename alias
  codename=$(osReleaseField VERSION_CODENAME)
  alias=$(debianRelease /etc/os-release)
  {
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk -v want="$codename" -v alias="$alias" '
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
        }' "$f"
    done
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed -e 's/#.*//' -e 's/\[[^]]*\]//' |
      awk -v want="$codename" -v alias="$alias" '$1 == "deb" && ($3 == want || $3 == alias) { print $2 }' || true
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

# libLog MESSAGE: through the calling script's own log(), where it has one.
libLog() {
  if declare -F log >/dev/null; then log "$*"; else echo "$*" >&2; fi
}

# installMissing WHAT PACKAGE...: installs the PACKAGEs that are not installed (each once), as
# root; as anyone else prints the line to install them (WHAT names what needs them) and
# exits 1.
installMissing() {
  local what=$1 missing=() pkg status
  shift
  local -A seen=()
  for pkg in "$@"; do
    [ -n "${seen[$pkg]:-}" ] && continue
    seen[$pkg]=1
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
  libLog "installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -q >&2 || return 1
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q \
    --no-install-recommends "${missing[@]}" >&2
}

# What SDL3's Linux source build needs: apt-get source, and the X11, EGL, Wayland and
# libdecor development files of its video drivers.
# shellcheck disable=SC2034  # for the scripts that source this file
sdlBuildPackages=(dpkg-dev debian-archive-keyring pkg-config libx11-dev libxext-dev
                  libxrandr-dev libxcursor-dev libxi-dev libxfixes-dev libxss-dev libegl-dev
                  libwayland-dev wayland-protocols libxkbcommon-dev libdecor-0-dev)

# SDL3's CMake options every build of it here shares: video and its events only, none of
# SDL's tests, examples or documents. Each build adds its library kind and drivers.
# shellcheck disable=SC2034  # for the scripts that source this file
sdlCommonOptions=(
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_LIBDIR=lib
  -DSDL_TESTS=OFF -DSDL_TEST_LIBRARY=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_DOCS=OFF
  -DSDL_AUDIO=OFF -DSDL_CAMERA=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_DIALOG=OFF
  -DSDL_GPU=OFF -DSDL_RENDER=OFF -DSDL_VULKAN=OFF -DSDL_VIDEO=ON
)

# --- The cache of source builds -----------------------------------------------------------
# A cached build is a folder CACHE/NAME-VERSION[SUFFIX] holding the marker below. It is
# installed into a staging folder beside it, the marker is written there once every step has
# passed, and only then is it renamed into place: an interrupted or failed build leaves no
# folder under the final name, and so nothing a later run could take for finished.
kCompleteMarker=.complete

# newestComplete FOLDER...: the newest (by version order) of the FOLDERs that hold the
# marker; fails when none does. Globs that matched nothing are passed over.
newestComplete() {
  local dir found=""
  while read -r dir; do
    [ -f "$dir/$kCompleteMarker" ] && found=$dir
  done < <(printf '%s\n' "$@" | sort -V)
  [ -n "$found" ] && echo "$found"
}

# cachedSourceBuild [--jobs N] [--check FUNCTION] CACHE NAME SUFFIX PACKAGE SUITE -- CMAKE...
# Prints the newest complete CACHE/NAME-*SUFFIX. Where there is none, fetches Debian's newest
# source PACKAGE of SUITE, configures it with the command CMAKE... (to which -S, -B and the
# install prefix are added), runs FUNCTION BUILDDIR (a check of what the configure found,
# whose failure stops the build), builds, installs into CACHE/NAME-VERSIONSUFFIX and
# prints that.
# NOTE: every step checks its own status: called from $(...) || ... or an if, as it is,
# errexit is off inside, whatever the shell options say.
cachedSourceBuild() {
  local buildJobs=() check=""
  while :; do
    case "${1:-}" in
      --jobs) buildJobs=(-j "$2") && shift 2 ;;
      --check) check=$2 && shift 2 ;;
      *) break ;;
    esac
  done
  local cache=$1 name=$2 suffix=$3 package=$4 suite=$5 found
  shift 5
  [ "${1:-}" = -- ] || { libLog "cachedSourceBuild: no -- before the configure command"; return 2; }
  shift
  if found=$(newestComplete "$cache/$name"-*"$suffix"); then
    libLog "using cached $found"
    echo "$found"
    return 0
  fi
  mkdir -p "$cache" || return 1
  local work status=0
  # Beside the cache, so that the last step is a rename within one file system.
  work=$(mktemp -d "$cache/.building-$name.XXXXXX") || return 1
  buildIntoCache "$work" "$cache" "$name" "$suffix" "$package" "$suite" "$check" "${buildJobs[@]}" \
    -- "$@" || status=$?
  rm -rf "$work"
  return "$status"
}

# buildIntoCache WORK CACHE NAME SUFFIX PACKAGE SUITE CHECK [-j N] -- CMAKE...: the build of
# cachedSourceBuild in the scratch folder WORK, which the caller removes.
buildIntoCache() {
  local work=$1 cache=$2 name=$3 suffix=$4 package=$5 suite=$6 check=$7
  shift 7
  local buildJobs=()
  [ "${1:-}" = -j ] && buildJobs=(-j "$2") && shift 2
  shift  # --
  local fetched version srcDir prefix
  libLog "fetching $package from $suite"
  fetched=$(fetchDebianSource "$package" "$suite" "$work") || return 1
  read -r version srcDir <<<"$fetched"
  [ -f "$srcDir/CMakeLists.txt" ] || { libLog "unpacked $package has no CMakeLists.txt"; return 1; }
  prefix="$cache/$name-$version$suffix"
  libLog "building $package $version into $prefix"
  # The scratch folder's name stays out of what is built (SDL's asserts name their files),
  # so every fresh build of the same source is the same bytes.
  local prefixMap="-ffile-prefix-map=$work=$name-build"
  "$@" -S "$srcDir" -B "$work/build" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_C_FLAGS="$prefixMap" -DCMAKE_CXX_FLAGS="$prefixMap" >&2 || return 1
  if [ -n "$check" ]; then "$check" "$work/build" || return 1; fi
  cmake --build "$work/build" "${buildJobs[@]}" >&2 || return 1
  # Installed under the staging root, the files keep every path the prefix gives them.
  DESTDIR="$work/stage" cmake --install "$work/build" >&2 || return 1
  [ -d "$work/stage$prefix" ] || { libLog "$package installed nothing into $prefix"; return 1; }
  touch "$work/stage$prefix/$kCompleteMarker" || return 1
  # A folder of the same name without the marker is an older unfinished build; one with it
  # appeared meanwhile from a run beside this one, and serves as well.
  rm -rf "$prefix" || return 1
  if ! mv -T "$work/stage$prefix" "$prefix"; then
    [ -f "$prefix/$kCompleteMarker" ] || return 1
  fi
  echo "$prefix"
}

#!/usr/bin/env bash
# A release: every file a player downloads, built from one commit (HEAD) into dist/VERSION/:
# the source tarball (git archive), a Debian package for Debian 12 and one for Debian 13,
# each built and checked with lintian in its own fresh root, the Windows ZIP and installer,
# the web ZIP, SHA256SUMS over them and BUILDINFO, the tools they were built with. Every
# file is stamped with the commit's time, so a rebuild of the commit gives the same bytes.
# A part that fails fails the release: it exits non-zero, writes no SHA256SUMS, and its last
# line names the log, kept in dist/VERSION-logs/. HEAD should carry the tag vVERSION; on
# any other commit the script says, first and last, that this is not a release build.
# Needs root (the Debian roots) and a tree without uncommitted changes.
# Usage:
#   scripts/release.sh [--sign KEY]   build dist/VERSION/; with a key, also SHA256SUMS.asc
#   scripts/release.sh --twice        build it again under another path, time, umask, locale
#                                     and time zone into dist/VERSION-rebuild/ and compare
# For the tests of its plumbing: VELMORA_RELEASE_FAIL=PART makes that part (tarball,
# debian12, debian13, windows, web) fail as if its build had, and VELMORA_RELEASE_STUB=PROGRAM
# runs "PROGRAM PART COMMAND ARG..." in place of each heavy command (then root is not needed).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
roots="$top/scripts/debian-root.sh"
# Debian release and number of each package; the number makes the revision sort older first.
kDebianReleases=(bookworm:12 trixie:13)

# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/lib/common.sh"
# shellcheck source=scripts/lib/packages.sh
source "$(dirname "$0")/lib/packages.sh"
# shellcheck source=scripts/lib/debian-sources.sh
source "$(dirname "$0")/lib/debian-sources.sh"
logAs release
usage() {
  sed -n 's/^#   //p' "$0" >&2
  exit 2
}

# --- Running the parts --------------------------------------------------------------------

# heavy PART COMMAND...: COMMAND, one of PART's builds; fails at once when the test hook
# names PART, and goes to the stand-in when one is given.
heavy() {
  local part=$1
  shift
  if [ "${VELMORA_RELEASE_FAIL:-}" = "$part" ]; then
    echo "VELMORA_RELEASE_FAIL=$part: this part fails on purpose instead of running $*"
    return 1
  fi
  helper "$part" "$@"
}

# helper PART COMMAND...: COMMAND, or the stand-in's account of it; a step around the builds
# (removing a root) that the failure hook leaves alone.
helper() {
  local part=$1
  shift
  if [ -n "${VELMORA_RELEASE_STUB:-}" ]; then
    "$VELMORA_RELEASE_STUB" "$part" "$@"
  else
    "$@"
  fi
}

# partFailed LOG MESSAGE...: the part whose log is LOG failed; the clean-up names LOG last.
partFailed() {
  local logFile=$1
  shift
  echo "$logFile" >>"$failures"
  die "$*; the log is $logFile"
}

# sdl3Source SDL3_DIR ROOT OWNER: which SDL3 a build used, from the SDL3_DIR its CMake cache
# holds (a path inside ROOT, "" for this machine): one of our builds of Debian's source
# package, whose cache folder carries the package's version, or a Debian package (OWNER,
# "package version" of the one that holds SDL3_DIR).
sdl3Source() {
  local dir=$1 root=$2 owner=$3
  local config="$root$dir/SDL3ConfigVersion.cmake" upstream
  [ -f "$config" ] || return 1
  upstream=$(sed -n 's/^set(PACKAGE_VERSION "\([^"]*\)")$/\1/p' "$config")
  [ -n "$upstream" ] || return 1
  if [ -n "$owner" ]; then
    echo "SDL3 $upstream: Debian's package $owner"
    return 0
  fi
  local prefix folder debian
  prefix=${dir%/lib/cmake/SDL3}
  folder=${prefix##*/}
  # The cache's folders are NAME-VERSION-FEATURES, VERSION Debian's (3.2.10+ds-1).
  debian=$(sed -En 's/^sdl3-([a-z]+-)?([0-9][^-]*-[0-9][^-]*).*$/\2/p' <<<"$folder")
  [ -n "$debian" ] || return 1
  echo "SDL3 $upstream: built from Debian's source package libsdl3 $debian ($folder)"
}

# cachedValue CACHE NAME: NAME's value in the CMakeCache.txt CACHE.
cachedValue() {
  sed -n "s/^$2:[A-Z]*=//p" "$1"
}

# --- One build ----------------------------------------------------------------------------

# debianPackage RELEASE NUMBER SOURCE_TARBALL OUT WORK LOGS: the package built in a fresh
# root of RELEASE from the tarball, checked there by that release's lintian; the root's
# packages as they were when it was built go to WORK/dpkg-RELEASE.txt, the SDL3 it used to
# WORK/sdl3-RELEASE.txt, its name to WORK/deb-RELEASE.name.
debianPackage() {
  local release=$1 number=$2 tarball=$3 out=$4 work=$5 logs=$6
  local root="$work/root-$release" name part="debian$number"
  local logFile="$logs/deb-$release.log"
  name=$(basename "$tarball" .tar.gz)
  # The roots are made and entered with the usual umask (apt's download user must read
  # what they copy in, the resolver's file among them); the package is built with the caller's.
  local buildUmask
  buildUmask=$(umask)
  umask 022
  heavy "$part" "$roots" make "$release" "$root" >"$logFile" 2>&1 ||
    partFailed "$logFile" "making the Debian $number root failed"
  mkdir -p "$root/root/release"
  cp "$tarball" "$root/root/release/"
  # shellcheck disable=SC2016  # expanded inside the root
  heavy "$part" "$roots" run "$root" bash -euo pipefail -c '
    name=$1
    buildUmask=$2
    export DEBIAN_FRONTEND=noninteractive
    cd /root/release
    tar -xzf "$name.tar.gz"
    cd "$name"
    # What the package target needs beyond the game: dpkg-shlibdeps and file, which CPack
    # uses to find the binaries. The first set-up installs the rest and SDL3; the game and
    # its package are then built again from nothing with the caller'\''s umask.
    apt-get update -q >/dev/null
    apt-get install -y -q --no-install-recommends dpkg-dev file >/dev/null
    scripts/setup.sh run
    dpkg-query -W -f "\${Package} \${Version} \${Architecture}\n" >/root/release/dpkg-l.txt
    apt-get install -y -q --no-install-recommends lintian >/dev/null
    rm -rf build
    umask "$buildUmask"
    scripts/setup.sh run
    cmake --build build --target package
    # The SDL3 the game was built with, and the Debian package holding it if any.
    sed -n "s/^SDL3_DIR:[A-Z]*=//p" build/CMakeCache.txt >/root/release/sdl3-dir.txt
    sdlDir=$(cat /root/release/sdl3-dir.txt)
    owner=""
    if package=$(dpkg-query -S "$sdlDir" 2>/dev/null); then
      owner=$(dpkg-query -W -f "\${Package} \${Version}" "${package%%:*}")
    fi
    echo "$owner" >/root/release/sdl3-owner.txt
    echo "== lintian"
    status=0
    report=$(lintian --fail-on error,warning --tag-display-limit 0 build/velmora_*.deb 2>&1) ||
      status=$?
    grep -v "running with root privileges" <<<"$report" || true
    [ "$status" = 0 ] || { echo "FAIL: lintian reports errors or warnings"; exit 1; }
    cp build/velmora_*.deb /root/release/
  ' release "$name" "$buildUmask" >>"$logFile" 2>&1 || {
    tail -n 60 "$logFile" >&2
    helper "$part" "$roots" remove "$root" || true
    partFailed "$logFile" "the Debian $number package failed"
  }
  local deb base
  deb=$(find "$root/root/release" -maxdepth 1 -name 'velmora_*.deb')
  base=$(basename "$deb")
  case "$base" in
    *"~deb${number}_"*) ;;
    *) partFailed "$logFile" "$base: not the revision of Debian $number" ;;
  esac
  local sdlDir owner
  sdlDir=$(cat "$root/root/release/sdl3-dir.txt")
  owner=$(cat "$root/root/release/sdl3-owner.txt")
  sdl3Source "$sdlDir" "$root" "$owner" >"$work/sdl3-$release.txt" ||
    partFailed "$logFile" "cannot tell which SDL3 the Debian $number package was built with ($sdlDir)"
  cp "$deb" "$out/"
  cp "$root/root/release/dpkg-l.txt" "$work/dpkg-$release.txt"
  helper "$part" "$roots" remove "$root"
  echo "$base" >"$work/deb-$release.name"
}

# windowsFiles SOURCE OUT WORK LOGS VERSION: scripts/windows.sh in the source tree (build and
# tests under Wine, the installer among what it builds), then the ZIP and the installer;
# their names go to WORK/windows.files, the SDL3 they carry to WORK/sdl3-windows.txt.
windowsFiles() {
  local src=$1 out=$2 work=$3 logs=$4 version=$5 build="$1/build-windows"
  local logFile="$logs/windows.log"
  heavy windows "$src/scripts/windows.sh" >"$logFile" 2>&1 || {
    tail -n 60 "$logFile" >&2
    partFailed "$logFile" "scripts/windows.sh failed"
  }
  heavy windows cmake --build "$build" --target package >>"$logFile" 2>&1 ||
    partFailed "$logFile" "the Windows ZIP failed"
  local sdlDir
  sdlDir=$(cachedValue "$build/CMakeCache.txt" SDL3_DIR)
  sdl3Source "$sdlDir" "" "" >"$work/sdl3-windows.txt" ||
    partFailed "$logFile" "cannot tell which SDL3 the Windows build used ($sdlDir)"
  local file
  : >"$work/windows.files"
  for file in "velmora-$version-win64.zip" "velmora-$version-win64-setup.exe"; do
    [ -f "$build/$file" ] || partFailed "$logFile" "scripts/windows.sh made no $build/$file"
    cp "$build/$file" "$out/"
    echo "$file" >>"$work/windows.files"
  done
}

# webFiles SOURCE OUT WORK LOGS VERSION: scripts/web.sh in the source tree (build and browser
# tests), then the ZIP to host; its name goes to WORK/web.files, the SDL3 in it to
# WORK/sdl3-web.txt.
webFiles() {
  local src=$1 out=$2 work=$3 logs=$4 version=$5 build="$1/build-web"
  local logFile="$logs/web.log" file="velmora-$5-web.zip"
  heavy web "$src/scripts/web.sh" >"$logFile" 2>&1 || {
    tail -n 60 "$logFile" >&2
    partFailed "$logFile" "scripts/web.sh failed"
  }
  [ -f "$build/$file" ] || partFailed "$logFile" "scripts/web.sh made no $build/$file"
  # The web build ran in a root that binds the cache at its own path: SDL3_DIR reads here too.
  local sdlDir
  sdlDir=$(cachedValue "$build/CMakeCache.txt" SDL3_DIR)
  sdl3Source "$sdlDir" "" "" >"$work/sdl3-web.txt" ||
    partFailed "$logFile" "cannot tell which SDL3 the web build used ($sdlDir)"
  cp "$build/$file" "$out/"
  echo "$file" >"$work/web.files"
}

# installedVersions ADMINDIR PACKAGE...: "package version architecture" of each, or
# "package (not installed)", so a missing tool shows.
installedVersions() {
  local admin=$1 package line
  shift
  for package in "$@"; do
    if line=$(dpkg-query --admindir="$admin" -W -f='${Package} ${Version} ${Architecture}\n' \
      "$package" 2>/dev/null) && [ -n "$line" ]; then
      echo "$line"
    else
      echo "$package (not installed)"
    fi
  done
}

# webAdmin: the dpkg database of the system scripts/web.sh builds on: this one on a Debian 13
# that has emscripten, else the prepared Debian 13 root it runs in (the newest, as web.sh
# keeps only its own).
webAdmin() {
  local codename status
  codename=$(osReleaseField VERSION_CODENAME)
  status=$(dpkg-query -W -f='${Status}' emscripten 2>/dev/null || true)
  if [ "$codename" = trixie ] && [ "$status" = "install ok installed" ]; then
    echo /var/lib/dpkg
    return 0
  fi
  local marker
  marker=$(find "$cacheRoot/web" -mindepth 2 -maxdepth 2 -name .prepared -printf '%T@ %h\n' \
    2>/dev/null | sort -n | tail -n 1)
  [ -n "$marker" ] || return 1
  echo "${marker#* }/var/lib/dpkg"
}

# webTools ADMINDIR: emscripten and what it runs (clang, lld, llvm, binaryen, node: its own
# Depends, so a new emscripten that moves to another LLVM is followed), and the build tools.
webTools() {
  local admin=$1 depends
  depends=$(dpkg-query --admindir="$admin" -W -f='${Depends}' emscripten)
  local names=(emscripten) entry
  local -a entries
  IFS=',' read -r -a entries <<<"$depends"
  for entry in "${entries[@]}"; do
    entry=${entry%%|*}
    entry=${entry%%(*}
    entry=${entry%%:*}
    entry=${entry//[[:space:]]/}
    [ -n "$entry" ] && names+=("$entry")
  done
  installedVersions "$admin" "${names[@]}" cmake ninja-build
}

# closureVersion LOCKFILE: the Closure Compiler that minifies the web build's glue, as npm
# installs it from LOCKFILE.
closureVersion() {
  local version
  version=$(sed -n '/"node_modules\/google-closure-compiler": {/,/}/ s/.*"version": "\([^"]*\)".*/\1/p' \
    "$1")
  echo "google-closure-compiler ${version:-(not in package-lock.json)} (npm)"
}

# buildInfo WORK COMMIT EPOCH TAG: the tools behind each file, so a rebuilder can match them.
buildInfo() {
  local work=$1 commit=$2 epoch=$3 tag=$4 entry release
  echo "Velmora release built from commit $commit"
  if [ -n "$tag" ]; then
    echo "Tag: $tag"
  else
    echo "Tag: none; NOT A RELEASE BUILD (the commit carries no release tag)"
  fi
  echo "SOURCE_DATE_EPOCH=$epoch"
  echo
  echo "== Source tarball: this machine's tools"
  installedVersions /var/lib/dpkg git gzip
  echo
  echo "== Windows ZIP and installer: this machine's tools"
  cat "$work/sdl3-windows.txt"
  installedVersions /var/lib/dpkg gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix \
    binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev mingw-w64-common nsis nsis-common icoutils \
    librsvg2-bin netpbm cmake ninja-build wine
  echo
  echo "== Web ZIP: the Debian 13 system of scripts/web.sh"
  cat "$work/sdl3-web.txt"
  local admin
  admin=$(webAdmin) || die "BUILDINFO: no prepared web root under $cacheRoot/web"
  webTools "$admin"
  closureVersion "$top/package-lock.json"
  for entry in "${kDebianReleases[@]}"; do
    release=${entry%%:*}
    echo
    echo "== Debian ${entry#*:} package: the packages of its $release root"
    cat "$work/sdl3-$release.txt"
    cat "$work/dpkg-$release.txt"
  done
}

# buildRelease COMMIT OUT WORK LOGS TAG: every file of the release of COMMIT into OUT, each
# part's log into LOGS.
buildRelease() {
  local commit=$1 out=$2 work=$3 logs=$4 tag=$5 version epoch
  version=$(git -C "$top" show "$commit:CMakeLists.txt" |
    sed -n 's/^project(Velmora VERSION \([0-9][0-9.]*\) .*/\1/p')
  [ -n "$version" ] || die "no version in the project() line of CMakeLists.txt"
  epoch=$(git -C "$top" log -1 --format=%ct "$commit")
  export SOURCE_DATE_EPOCH=$epoch
  rm -rf "$out" "$logs"
  mkdir -p "$out" "$work" "$logs"
  local when
  when=$(TZ=UTC date -d "@$epoch" '+%F %T')
  log "Velmora $version from commit ${commit:0:12} ($when UTC) into $out"

  # Entries 0644 and folders 0755 whatever the builder's umask; .gitattributes keeps out
  # what only the repository needs and fills in the commit's time.
  local name="velmora-$version" started=$SECONDS
  heavy tarball git -C "$top" -c tar.umask=022 archive --format=tar --prefix="$name/" \
    -o "$work/$name.tar" "$commit" >"$logs/tarball.log" 2>&1 ||
    partFailed "$logs/tarball.log" "git archive failed"
  gzip -9n <"$work/$name.tar" >"$out/$name.tar.gz"
  rm -f "$work/$name.tar"
  log "$name.tar.gz: the source"
  tar -xzf "$out/$name.tar.gz" -C "$work"
  local src="$work/$name"

  # The two packages build at once in their own roots; Windows and then the web meanwhile.
  local entry pids=()
  for entry in "${kDebianReleases[@]}"; do
    debianPackage "${entry%%:*}" "${entry#*:}" "$out/$name.tar.gz" "$out" "$work" "$logs" &
    pids+=("$!")
  done
  local file
  windowsFiles "$src" "$out" "$work" "$logs" "$version"
  while read -r file; do
    log "$file: 64-bit Windows"
  done <"$work/windows.files"
  webFiles "$src" "$out" "$work" "$logs" "$version"
  while read -r file; do
    log "$file: the web page"
  done <"$work/web.files"
  local failed=0 index=0 deb
  for entry in "${kDebianReleases[@]}"; do
    if wait "${pids[$index]}"; then
      deb=$(cat "$work/deb-${entry%%:*}.name")
      log "$deb: Debian ${entry#*:}, lintian clean"
    else
      failed=1
    fi
    index=$((index + 1))
  done
  [ "$failed" = 0 ] || die "a Debian package failed"
  local release debName checkLog
  for entry in "${kDebianReleases[@]}"; do
    release=${entry%%:*}
    debName=$(cat "$work/deb-$release.name")
    checkLog="$logs/package-check-$release.log"
    heavy "debian${entry#*:}" "$top/scripts/package-check.sh" "$release" "$out/$debName" \
      >"$checkLog" 2>&1 ||
      partFailed "$checkLog" "scripts/package-check.sh $release $debName failed"
    log "$debName: installed alone on a fresh $release root, started on X11 and Wayland"
  done

  buildInfo "$work" "$commit" "$epoch" "$tag" >"$out/BUILDINFO"
  log "BUILDINFO: the tools each file was built with"
  (cd "$out" && find . -maxdepth 1 -type f ! -name SHA256SUMS ! -name '*.asc' -printf '%f\n') |
    LC_ALL=C sort >"$work/files"
  (cd "$out" && xargs -d '\n' sha256sum --) <"$work/files" >"$work/SHA256SUMS"
  mv "$work/SHA256SUMS" "$out/SHA256SUMS"
  (cd "$out" && sha256sum --quiet -c SHA256SUMS) || die "SHA256SUMS does not verify"
  local count
  count=$(wc -l <"$out/SHA256SUMS")
  log "SHA256SUMS: $count files, verified; built in $((SECONDS - started)) s"
}

# --- The two modes ------------------------------------------------------------------------

# compareBuilds FIRST SECOND: the same SHA256SUMS, or diffoscope's account of each difference.
compareBuilds() {
  local first=$1 second=$2
  if cmp -s "$first/SHA256SUMS" "$second/SHA256SUMS"; then
    log "--twice: both builds are the same bytes (SHA256SUMS identical)"
    return 0
  fi
  installMissing "Comparing the two builds" diffoscope-minimal
  LC_ALL=C sort "$first/SHA256SUMS" >"$scratch/first.sums"
  LC_ALL=C sort "$second/SHA256SUMS" >"$scratch/second.sums"
  LC_ALL=C comm -23 "$scratch/first.sums" "$scratch/second.sums" | sed 's/^[0-9a-f]*  //' \
    >"$scratch/differing"
  local file
  while read -r file; do
    log "--twice: $file differs; diffoscope's account is in $second/$file.diffoscope.txt"
    diffoscope --text "$second/$file.diffoscope.txt" "$first/$file" "$second/$file" >/dev/null || true
    head -n 40 "$second/$file.diffoscope.txt" >&2
  done <"$scratch/differing"
  return 1
}

# releaseTag COMMIT VERSION: vVERSION when it names COMMIT (signed, annotated or light).
releaseTag() {
  local commit=$1 tag="v$2" tagged
  tagged=$(git -C "$top" rev-parse -q --verify "refs/tags/$tag^{commit}") || return 1
  [ "$tagged" = "$commit" ]
}

main() {
  local twice=0 key=""
  while [ "$#" -gt 0 ]; do
    case "$1" in
      --twice) twice=1 ;;
      --sign)
        [ "$#" -ge 2 ] || usage
        key=$2
        shift
        ;;
      *) usage ;;
    esac
    shift
  done
  if [ -z "${VELMORA_RELEASE_STUB:-}" ]; then
    local user
    user=$(id -u)
    [ "$user" = 0 ] || die "needs root (debootstrap, mount and chroot for the Debian roots)"
  fi
  local changes
  changes=$(git -C "$top" status --porcelain --untracked-files=no)
  [ -z "$changes" ] ||
    die "the tree has uncommitted changes; a release is built from a commit: commit or stash them"
  local commit version
  commit=$(git -C "$top" rev-parse HEAD)
  version=$(sed -n 's/^project(Velmora VERSION \([0-9][0-9.]*\) .*/\1/p' "$top/CMakeLists.txt")
  local tag=""
  if releaseTag "$commit" "$version"; then
    tag="v$version"
    log "HEAD ${commit:0:12} carries the tag $tag: a release build"
  else
    notRelease="NOT A RELEASE BUILD: HEAD ${commit:0:12} does not carry the tag v$version; the files are named as the release's all the same (docs/release.md says how to tag)"
    log "$notRelease"
  fi
  local out="$top/dist/$version"
  outs=("$out" "$top/dist/$version-rebuild")
  # An earlier run's rebuild goes too: what dist/ holds is this run's.
  rm -rf "${outs[1]}" "${outs[1]}-logs"
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-release.XXXXXX")
  failures="$scratch/failed-logs"
  trap cleanUp EXIT

  local started=$SECONDS
  buildRelease "$commit" "$out" "$scratch/first" "$out-logs" "$tag"
  if [ -n "$key" ]; then
    gpg --batch --yes --local-user "$key" --armor --detach-sign \
      --output "$out/SHA256SUMS.asc" "$out/SHA256SUMS"
    log "SHA256SUMS.asc: signed with $key"
  fi
  if [ "$twice" = 1 ]; then
    # Another path, a later time, another umask, locale and time zone.
    local again="${outs[1]}"
    log "--twice: building again in another folder, umask 077, another locale and time zone"
    (
      umask 077
      export LANG=C LC_ALL=C TZ=Pacific/Kiritimati LANGUAGE=
      buildRelease "$commit" "$again" "$scratch/second/a/longer/path" "$again-logs" "$tag"
    )
    compareBuilds "$out" "$again" || die "--twice: the builds differ (diffoscope above)"
  fi
  log "finished in $((SECONDS - started)) s; the logs are in $out-logs"
  finished=1
  echo "$out"
}

# The scratch folder goes at the end, and the roots in it (a global apart from the parts'
# own "work", which would shadow it in a trap run from inside them); the logs are outside
# it. After a failure, the Debian builds still running are waited for (their roots are in
# use), no SHA256SUMS is left, and the last line names the failed part's log.
scratch=""
failures=""
finished=0
notRelease=""
outs=()
cleanUp() {
  [ -n "$scratch" ] || return 0
  if [ "$finished" != 1 ]; then
    log "waiting for the parts still running"
    wait || true
  fi
  find "$scratch" -mindepth 2 -maxdepth 6 -name 'root-*' -type d -prune >"$scratch/roots" 2>/dev/null ||
    true
  local root
  while read -r root; do
    helper - "$roots" remove "$root" || true
  done <"$scratch/roots"
  local failedLog=""
  if [ "$finished" != 1 ]; then
    local out
    for out in "${outs[@]}"; do
      rm -f "$out/SHA256SUMS" "$out/SHA256SUMS.asc"
    done
    [ ! -f "$failures" ] || failedLog=$(head -n 1 "$failures")
  fi
  rm -rf --one-file-system "$scratch"
  if [ "$finished" = 1 ]; then
    [ -z "$notRelease" ] || log "$notRelease"
  elif [ -n "$failedLog" ]; then
    log "FAILED: no release was made (no SHA256SUMS); the log of the part that failed is $failedLog"
  else
    log "FAILED: no release was made (no SHA256SUMS); the parts' logs are in ${outs[0]}-logs"
  fi
}

main "$@"

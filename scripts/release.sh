#!/usr/bin/env bash
# A release: every file a player downloads, built from one commit (HEAD) into dist/VERSION/:
# the source tarball (git archive), a Debian package for Debian 12 and one for Debian 13,
# each built and checked with lintian in its own fresh root, the Windows ZIP and installer,
# the web ZIP, SHA256SUMS over them and BUILDINFO, the tools they were built with. Every
# file is stamped with the commit's time, so a rebuild of the commit gives the same bytes.
# Needs root (the Debian roots) and a tree without uncommitted changes.
# Usage:
#   scripts/release.sh [--sign KEY]   build dist/VERSION/; with a key, also SHA256SUMS.asc
#   scripts/release.sh --twice        build it again under another path, time, umask, locale
#                                     and time zone into dist/VERSION-rebuild/ and compare
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
roots="$top/scripts/debian-root.sh"
# Debian release and number of each package; the number makes the revision sort older first.
kDebianReleases=(bookworm:12 trixie:13)

# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/lib/common.sh"
# shellcheck source=scripts/lib/packages.sh
source "$(dirname "$0")/lib/packages.sh"
logAs release
usage() {
  sed -n 's/^#   //p' "$0" >&2
  exit 2
}

# --- One build ----------------------------------------------------------------------------

# debianPackage RELEASE NUMBER SOURCE_TARBALL OUT WORK: the package built in a fresh root of
# RELEASE from the tarball, checked there by that release's lintian; the root's packages
# as they were when it was built go to WORK/dpkg-RELEASE.txt.
debianPackage() {
  local release=$1 number=$2 tarball=$3 out=$4 work=$5
  local root="$work/root-$release" name
  name=$(basename "$tarball" .tar.gz)
  # The roots are made and entered with the usual umask (apt's download user must read
  # what they copy in, the resolver's file among them); the package is built with the caller's.
  local buildUmask
  buildUmask=$(umask)
  umask 022
  "$roots" make "$release" "$root" >"$work/deb-$release.log" 2>&1 ||
    die "making the Debian $number root failed; the log is $work/deb-$release.log"
  mkdir -p "$root/root/release"
  cp "$tarball" "$root/root/release/"
  # shellcheck disable=SC2016  # expanded inside the root
  "$roots" run "$root" bash -euo pipefail -c '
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
    echo "== lintian"
    status=0
    report=$(lintian --fail-on error,warning --tag-display-limit 0 build/velmora_*.deb 2>&1) ||
      status=$?
    grep -v "running with root privileges" <<<"$report" || true
    [ "$status" = 0 ] || { echo "FAIL: lintian reports errors or warnings"; exit 1; }
    cp build/velmora_*.deb /root/release/
  ' release "$name" "$buildUmask" >>"$work/deb-$release.log" 2>&1 || {
    tail -n 60 "$work/deb-$release.log" >&2
    "$roots" remove "$root"
    die "the Debian $number package failed; the log is $work/deb-$release.log"
  }
  local deb
  deb=$(find "$root/root/release" -maxdepth 1 -name 'velmora_*.deb')
  case "$(basename "$deb")" in
    *"~deb${number}_"*) ;;
    *) die "$(basename "$deb"): not the revision of Debian $number" ;;
  esac
  cp "$deb" "$out/"
  cp "$root/root/release/dpkg-l.txt" "$work/dpkg-$release.txt"
  "$roots" remove "$root"
  basename "$deb"
}

# windowsFiles SOURCE OUT WORK VERSION: scripts/windows.sh in the source tree (build and
# tests under Wine, the installer among what it builds), then the ZIP and the installer.
windowsFiles() {
  local src=$1 out=$2 work=$3 version=$4 build="$1/build-windows"
  "$src/scripts/windows.sh" >"$work/windows.log" 2>&1 || {
    tail -n 60 "$work/windows.log" >&2
    die "scripts/windows.sh failed; the log is $work/windows.log"
  }
  cmake --build "$build" --target package >>"$work/windows.log" 2>&1 ||
    die "the Windows ZIP failed; the log is $work/windows.log"
  local file
  for file in "velmora-$version-win64.zip" "velmora-$version-win64-setup.exe"; do
    [ -f "$build/$file" ] || die "scripts/windows.sh made no $build/$file; the log is $work/windows.log"
    cp "$build/$file" "$out/"
    echo "$file"
  done
}

# webFiles SOURCE OUT WORK VERSION: scripts/web.sh in the source tree (build and browser
# tests), then the ZIP to host.
webFiles() {
  local src=$1 out=$2 work=$3 version=$4
  "$src/scripts/web.sh" >"$work/web.log" 2>&1 || {
    tail -n 60 "$work/web.log" >&2
    die "scripts/web.sh failed; the log is $work/web.log"
  }
  cp "$src/build-web/velmora-$version-web.zip" "$out/"
  echo "velmora-$version-web.zip"
}

# installedVersions ADMINDIR PACKAGE...: "package version architecture" of each installed one.
installedVersions() {
  local admin=$1
  shift
  dpkg-query --admindir="$admin" -W -f='${Package} ${Version} ${Architecture}\n' "$@" 2>/dev/null ||
    true
}

# buildInfo WORK: the tools behind each file, so a rebuilder can match them.
buildInfo() {
  local work=$1 commit=$2 epoch=$3 entry release
  echo "Velmora release built from commit $commit"
  echo "SOURCE_DATE_EPOCH=$epoch"
  echo
  echo "== Source tarball, Windows ZIP and installer: this machine's tools"
  installedVersions /var/lib/dpkg git gzip mingw-w64 g++-mingw-w64-x86-64-posix \
    binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev nsis wine cmake ninja-build
  echo
  echo "== Web ZIP: the Debian 13 root of scripts/web.sh"
  local webRoot
  webRoot=$(find "$cacheRoot/web" -mindepth 2 -maxdepth 2 -name .prepared -printf '%h\n' 2>/dev/null |
    sort | tail -n 1)
  if [ -n "$webRoot" ]; then
    installedVersions "$webRoot/var/lib/dpkg" emscripten binaryen llvm cmake ninja-build
  else
    echo "emscripten $(dpkg-query -W -f='${Version}' emscripten 2>/dev/null || echo unknown)"
  fi
  for entry in "${kDebianReleases[@]}"; do
    release=${entry%%:*}
    echo
    echo "== Debian ${entry#*:} package: the packages of its $release root"
    cat "$work/dpkg-$release.txt"
  done
}

# buildRelease COMMIT OUT WORK: every file of the release of COMMIT into OUT.
buildRelease() {
  local commit=$1 out=$2 work=$3 version epoch
  version=$(git -C "$top" show "$commit:CMakeLists.txt" |
    sed -n 's/^project(Velmora VERSION \([0-9][0-9.]*\) .*/\1/p')
  [ -n "$version" ] || die "no version in the project() line of CMakeLists.txt"
  epoch=$(git -C "$top" log -1 --format=%ct "$commit")
  export SOURCE_DATE_EPOCH=$epoch
  rm -rf "$out"
  mkdir -p "$out" "$work"
  log "Velmora $version from commit ${commit:0:12} ($(TZ=UTC date -d "@$epoch" '+%F %T') UTC) into $out"

  local name="velmora-$version" started=$SECONDS
  git -C "$top" archive --format=tar --prefix="$name/" "$commit" | gzip -9n >"$out/$name.tar.gz"
  log "$name.tar.gz: the source"
  tar -xzf "$out/$name.tar.gz" -C "$work"
  local src="$work/$name"

  # The two packages build at once in their own roots; Windows and then the web meanwhile.
  local entry pids=()
  for entry in "${kDebianReleases[@]}"; do
    debianPackage "${entry%%:*}" "${entry#*:}" "$out/$name.tar.gz" "$out" "$work" \
      >"$work/deb-${entry%%:*}.name" &
    pids+=("$!")
  done
  local file
  while read -r file; do
    log "$file: 64-bit Windows"
  done < <(windowsFiles "$src" "$out" "$work" "$version")
  log "$(webFiles "$src" "$out" "$work" "$version"): the web page"
  local failed=0 index=0
  for entry in "${kDebianReleases[@]}"; do
    if wait "${pids[$index]}"; then
      log "$(cat "$work/deb-${entry%%:*}.name"): Debian ${entry#*:}, lintian clean"
    else
      failed=1
    fi
    index=$((index + 1))
  done
  [ "$failed" = 0 ] || die "a Debian package failed"
  local release debName
  for entry in "${kDebianReleases[@]}"; do
    release=${entry%%:*}
    debName=$(cat "$work/deb-$release.name")
    "$top/scripts/package-check.sh" "$release" "$out/$debName" >"$work/package-$release.log" 2>&1 ||
      die "scripts/package-check.sh $release $debName failed; the log is $work/package-$release.log"
    log "$debName: installed alone on a fresh $release root, started on X11 and Wayland"
  done

  buildInfo "$work" "$commit" "$epoch" >"$out/BUILDINFO"
  log "BUILDINFO: the tools each file was built with"
  local sums
  sums=$(cd "$out" && find . -maxdepth 1 -type f ! -name SHA256SUMS ! -name '*.asc' -printf '%f\n' |
    LC_ALL=C sort | xargs -d '\n' sha256sum --)
  printf '%s\n' "$sums" >"$out/SHA256SUMS"
  (cd "$out" && sha256sum --quiet -c SHA256SUMS) || die "SHA256SUMS does not verify"
  log "SHA256SUMS: $(wc -l <"$out/SHA256SUMS") files, verified; built in $((SECONDS - started)) s"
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
  local file
  while read -r file; do
    log "--twice: $file differs; diffoscope's account is in $second/$file.diffoscope.txt"
    diffoscope --text "$second/$file.diffoscope.txt" "$first/$file" "$second/$file" >/dev/null || true
    head -n 40 "$second/$file.diffoscope.txt" >&2
  done < <(LC_ALL=C comm -23 <(LC_ALL=C sort "$first/SHA256SUMS") <(LC_ALL=C sort "$second/SHA256SUMS") |
    sed 's/^[0-9a-f]*  //')
  return 1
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
  [ "$(id -u)" = 0 ] || die "needs root (debootstrap, mount and chroot for the Debian roots)"
  [ -z "$(git -C "$top" status --porcelain --untracked-files=no)" ] ||
    die "the tree has uncommitted changes; a release is built from a commit: commit or stash them"
  local commit version
  commit=$(git -C "$top" rev-parse HEAD)
  version=$(sed -n 's/^project(Velmora VERSION \([0-9][0-9.]*\) .*/\1/p' "$top/CMakeLists.txt")
  local out="$top/dist/$version"
  work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-release.XXXXXX")
  trap cleanUp EXIT

  local started=$SECONDS
  buildRelease "$commit" "$out" "$work/first"
  if [ -n "$key" ]; then
    gpg --batch --yes --local-user "$key" --armor --detach-sign \
      --output "$out/SHA256SUMS.asc" "$out/SHA256SUMS"
    log "SHA256SUMS.asc: signed with $key"
  fi
  if [ "$twice" = 1 ]; then
    # Another path, a later time, another umask, locale and time zone.
    local again="$top/dist/$version-rebuild"
    log "--twice: building again in another folder, umask 077, another locale and time zone"
    (
      umask 077
      export LANG=C LC_ALL=C TZ=Pacific/Kiritimati LANGUAGE=
      buildRelease "$commit" "$again" "$work/second/a/longer/path"
    )
    compareBuilds "$out" "$again" || die "--twice: the builds differ (diffoscope above)"
  fi
  log "finished in $((SECONDS - started)) s"
  finished=1
  echo "$out"
}

# The work folder goes at the end; after a failure its logs stay, the roots do not.
work=""
finished=0
cleanUp() {
  [ -n "$work" ] || return 0
  local root
  while read -r root; do
    "$roots" remove "$root" || true
  done < <(find "$work" -mindepth 2 -maxdepth 6 -name 'root-*' -type d -prune 2>/dev/null)
  if [ "$finished" = 1 ]; then
    rm -rf --one-file-system "$work"
  else
    log "the logs are kept in $work"
  fi
}

main "$@"

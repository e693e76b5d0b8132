#!/usr/bin/env bash
# Fresh minimal Debian roots for trying Velmora on a release other than the host's. A base
# root per release is made once with debootstrap from this machine's apt mirror and cached;
# each new root is a copy of it. Commands run inside through a private mount namespace and
# PID namespace, so no mount reaches the host and nothing started inside outlives the run.
# Usage:
#   scripts/debian-root.sh make RELEASE DIR       RELEASE: bookworm|trixie|testing; DIR must not exist
#   scripts/debian-root.sh run [--bind HOSTDIR]... DIR CMD [ARG...]
#                                                 as root inside DIR; CMD's exit status. Each
#                                                 HOSTDIR is seen inside at its own path
#   scripts/debian-root.sh remove DIR             unmounts anything left, deletes DIR
set -euo pipefail

# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/lib/common.sh"
# shellcheck source=scripts/lib/packages.sh
source "$(dirname "$0")/lib/packages.sh"
# shellcheck source=scripts/lib/debian-sources.sh
source "$(dirname "$0")/lib/debian-sources.sh"
logAs debian-root

rootsCache="$cacheRoot/roots"
# Left at the top of every root this script makes; remove refuses a directory without it.
kMarker=.velmora-root

usage() {
  sed -n 's/^#   //p' "$0" >&2
  exit 2
}

needRoot() { [ "$EUID" = 0 ] || die "needs root (debootstrap, mount and chroot)"; }

# Mount points at or below $1 in this namespace, deepest first.
mountsBelow() {
  local dir=$1
  awk -v dir="$dir" '$5 == dir || index($5, dir "/") == 1 { print $5 }' /proc/self/mountinfo |
    sort -r
}

# The cached base root of a release, made on first use. The lock keeps two first uses from
# racing; the rename at the end is what marks a base complete.
baseRoot() {
  local release=$1 base="$rootsCache/$1"
  mkdir -p "$rootsCache"
  exec 9>"$rootsCache/$release.lock"
  flock 9
  if [ ! -d "$base" ]; then
    installMissing "Making a Debian root" debootstrap
    local mirror
    mirror=$(debianMirror)
    [ -n "$mirror" ] || die "no Debian archive found in this machine's apt sources"
    [ -f "$debianKeyring" ] || die "missing $debianKeyring (package debian-archive-keyring)"
    local partial="$base.partial"
    rm -rf --one-file-system "$partial"
    # An older debootstrap has no script named for the newest codenames; sid's serves testing.
    local script=()
    [ "$release" = testing ] && script=(/usr/share/debootstrap/scripts/sid)
    log "debootstrap --variant=minbase $release into $base"
    debootstrap --variant=minbase --keyring="$debianKeyring" "$release" "$partial" "$mirror" \
      "${script[@]}" >&2
    # The release's point updates too; the base keeps no package lists or downloads.
    printf 'deb %s %s main\ndeb %s %s-updates main\n' "$mirror" "$release" "$mirror" "$release" \
      >"$partial/etc/apt/sources.list"
    if [ "$release" = testing ]; then
      # Mirrors can serve testing with a Release file past its Valid-Until date, which apt
      # then refuses. debootstrap needs nothing here: it checks only the signature (gpgv
      # with --ignore-time-conflict) and the suite name. The signature and every file's
      # hash are still checked.
      echo 'Acquire::Check-Valid-Until "false";' >"$partial/etc/apt/apt.conf.d/99velmora-valid-until"
    fi
    chroot "$partial" apt-get clean
    rm -rf "$partial/var/lib/apt/lists/"*
    mv "$partial" "$base"
  fi
  exec 9>&-
  echo "$base"
}

makeRoot() {
  local release=$1 dir=$2
  case "$release" in
    bookworm | trixie | testing) ;;
    *) die "unknown release '$release' (bookworm, trixie or testing)" ;;
  esac
  [ ! -e "$dir" ] || die "$dir already exists"
  needRoot
  local base
  base=$(baseRoot "$release")
  mkdir -p "$dir"
  touch "$dir/$kMarker"
  log "copying the $release base into $dir"
  cp -a --reflink=auto "$base/." "$dir/"
}

# Inside a new mount and PID namespace with private propagation: /proc of the new PID
# namespace, the host's /dev, a fresh /tmp, root's own runtime directory as a login would
# give it (Wayland clients complain without one), the host's resolver, then chroot. The namespace
# dies with its first process, taking every mount and every process left inside with it.
runIn() {
  local dir binds=()
  while [ "${1:-}" = --bind ]; do
    [ "$#" -ge 2 ] || usage
    [ -d "$2" ] || die "--bind $2: no such directory"
    binds+=("$(cd "$2" && pwd)")
    shift 2
  done
  [ "$#" -gt 0 ] || usage
  dir=$(cd "$1" && pwd)
  shift
  [ -f "$dir/$kMarker" ] || die "$dir was not made by this script"
  [ "$#" -gt 0 ] || usage
  needRoot
  local keep=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
              LANG=C.UTF-8 "TERM=${TERM:-dumb}" XDG_RUNTIME_DIR=/run/user/0)
  local name
  while read -r name; do
    keep+=("$name=${!name}")
  done < <(compgen -e | grep '^VELMORA_' || true)
  # The bound directories travel as one newline-separated argument.
  local bindList
  bindList=$(printf '%s\n' "${binds[@]}")
  # shellcheck disable=SC2016  # expanded by the inner shell
  unshare --mount --propagation private --pid --fork --kill-child -- \
    /bin/bash -c '
      set -euo pipefail
      dir=$1
      bindList=$2
      shift 2
      # The root its own mount point, so that a namespace made inside it (a nested run)
      # can set its propagation too.
      mount --bind "$dir" "$dir"
      mount -t proc proc "$dir/proc"
      mount --rbind /dev "$dir/dev"
      mount -t tmpfs -o mode=1777 tmpfs "$dir/tmp"
      mkdir -p "$dir/run/user/0"
      mount -t tmpfs -o mode=0700 tmpfs "$dir/run/user/0"
      rm -f "$dir/etc/resolv.conf"
      cp /etc/resolv.conf "$dir/etc/resolv.conf"
      while read -r hostDir; do
        [ -n "$hostDir" ] || continue
        mkdir -p "$dir$hostDir"
        mount --bind "$hostDir" "$dir$hostDir"
      done <<<"$bindList"
      status=0
      chroot "$dir" /usr/bin/env -i "$@" || status=$?
      exit "$status"
    ' velmora-root "$dir" "$bindList" "${keep[@]}" "$@"
}

removeRoot() {
  local dir
  [ -e "$1" ] || return 0
  dir=$(cd "$1" && pwd)
  [ "$dir" != / ] || die "refusing to remove /"
  [ -f "$dir/$kMarker" ] || die "$dir was not made by this script; not removing it"
  needRoot
  local points point
  points=$(mountsBelow "$dir")
  while read -r point; do
    [ -n "$point" ] || continue
    log "unmounting $point"
    umount -R "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || true
  done <<<"$points"
  points=$(mountsBelow "$dir")
  [ -z "$points" ] || die "mounts remain below $dir; not removing it"
  # --one-file-system: never into anything mounted below, whatever happens meanwhile.
  rm -rf --one-file-system -- "$dir"
}

main() {
  [ "$#" -ge 2 ] || usage
  local command=$1
  shift
  case "$command" in
    make)
      [ "$#" = 2 ] || usage
      makeRoot "$@"
      ;;
    run) runIn "$@" ;;
    remove)
      [ "$#" = 1 ] || usage
      removeRoot "$1"
      ;;
    *) usage ;;
  esac
}

main "$@"

#!/usr/bin/env bash
# The Debian package as a user meets it, on a fresh minimal root of RELEASE: lintian on the
# .deb (no errors, no warnings), a libdecor plugin among what a default install would bring (named in the
# package's own Recommends when it carries SDL3), `apt-get install ./velmora_….deb` with Mesa
# as the user's GL driver, the program started as the desktop entry's Exec names it, a few
# frames on SDL's offscreen driver and a normal quit (exit code 0), then `apt-get purge`,
# after which no file of the package may remain. The root is removed at the end unless
# VELMORA_KEEP_ROOTS=1. Needs root (scripts/debian-root.sh).
# Usage: scripts/package-check.sh RELEASE DEB [FRAME_COUNTER_LIBRARY]
#   RELEASE                bookworm, trixie or testing: the release DEB was built on
#   FRAME_COUNTER_LIBRARY  the preload that counts presented frames; by default the one of
#                          the build tree DEB lies in (tests/valgrind/libvelmora_count_frames.so)
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib/common.sh
source "$top/scripts/lib/common.sh"
# shellcheck source=scripts/lib/packages.sh
source "$top/scripts/lib/packages.sh"
logAs package
roots="$top/scripts/debian-root.sh"

if [ "$#" -lt 2 ] || [ "$#" -gt 3 ]; then
  sed -n 's/^# Usage: //p' "$0" >&2
  exit 2
fi
release=$1
deb=$(realpath -s -- "$2")
counter=${3:-$(dirname "$deb")/tests/valgrind/libvelmora_count_frames.so}
[ -f "$deb" ] || die "no package $deb (cmake --build build --target package makes it)"
[ -f "$counter" ] || die "no frame counter $counter (a build with VELMORA_BUILD_TESTS=ON has it)"
[ "$EUID" = 0 ] || die "needs root (debootstrap, mount and chroot)"

started=$SECONDS
timings=()
# lap NAME: records the seconds since the previous lap.
lapStart=$SECONDS
lap() {
  timings+=("$1 $((SECONDS - lapStart)) s")
  lapStart=$SECONDS
}

# A carried SDL3 opens libdecor at run time, out of dpkg-shlibdeps' sight: the package itself
# must recommend libdecor and a plugin for it, or windows have no title bar where the
# compositor leaves that to the client (GNOME, weston).
recommends=$(dpkg-deb -f "$deb" Recommends)
contents=$(dpkg-deb -c "$deb")
if grep -q '/velmora/libSDL3\.so' <<<"$contents"; then
  log "carries SDL3; Recommends: $recommends"
  grep -q 'libdecor-0-plugin-1' <<<"$recommends" || die "no libdecor plugin in Recommends"
  grep -qw 'libdecor-0-0' <<<"$recommends" || die "no libdecor-0-0 in Recommends"
fi

log "lintian $(basename "$deb")"
installMissing "The package check" lintian
# Lintian refuses nothing for running as root here; it only says it would rather not.
report=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -n "$report" ] && echo "$report"
errors=$(grep -c '^E: ' <<<"$report" || true)
warnings=$(grep -c '^W: ' <<<"$report" || true)
log "lintian: $errors errors, $warnings warnings"
[ "$((errors + warnings))" = 0 ] || die "lintian reports errors or warnings"
lap lintian

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-package.XXXXXX")
root="$work/root"
cleanup() {
  if [ "${VELMORA_KEEP_ROOTS:-0}" = 1 ]; then
    log "root kept in $root"
    return
  fi
  [ -e "$root" ] && "$roots" remove "$root"
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

"$roots" make "$release" "$root"
# Not under /tmp: every run mounts a fresh /tmp in the root.
mkdir -p "$root/root/package"
cp "$deb" "$root/root/package/"
cp "$counter" "$root/root/package/count_frames.so"
lap "fresh $release root"

# shellcheck disable=SC2016  # expanded inside the root
"$roots" run "$root" bash -euo pipefail -c '
  export DEBIAN_FRONTEND=noninteractive
  cd /root/package
  echo "== the user'\''s GL driver: Mesa EGL and DRI"
  { apt-get update -q && apt-get install -y -q --no-install-recommends libegl1 libegl-mesa0 \
      libgl1-mesa-dri; } >mesa.log 2>&1 || { cat mesa.log; exit 1; }
' || die "installing Mesa in the root failed"
lap "Mesa in the root"

# shellcheck disable=SC2016  # expanded inside the root
"$roots" run "$root" bash -euo pipefail -c '
  export DEBIAN_FRONTEND=noninteractive
  cd /root/package
  deb=$(ls velmora_*.deb)
  echo "== apt-get install ./$deb as a player runs it, with recommends: simulated"
  apt-get install -s "./$deb" >simulated.log 2>&1 || { cat simulated.log; exit 1; }
  plugin=$(awk "/^Inst libdecor-0-plugin-1-/ { print \$2 }" simulated.log)
  [ -n "$plugin" ] || { echo "FAIL: a default install brings no libdecor plugin"; exit 1; }
  echo "a default install brings $plugin"
  echo "== apt-get install ./$deb"
  apt-get install -y -q --no-install-recommends "./$deb" >install.log 2>&1 ||
    { cat install.log; exit 1; }
  dpkg-query -W -f "\${Package} \${Version}: Depends: \${Depends}\n" velmora
  dpkg -L velmora >files
' || die "apt-get install of the package failed"
lap "apt-get install"

# shellcheck disable=SC2016  # expanded inside the root
"$roots" run "$root" bash -euo pipefail -c '
  cd /root/package
  entry=/usr/share/applications/velmora.desktop
  program=$(sed -n "s/^Exec=//p" "$entry")
  echo "== $program, as the desktop entry starts it, for a few frames"
  [ -x "$program" ] || { echo "FAIL: Exec=$program is not an installed program"; exit 1; }
  libs=$(ldd "$program")
  grep -E "SDL3|not found" <<<"$libs"
  if grep -q "not found" <<<"$libs"; then echo "FAIL: a library is not found"; exit 1; fi
  SDL_VIDEO_DRIVER=offscreen VELMORA_FRAME_LOG=/root/package/frames \
    LD_PRELOAD=/root/package/count_frames.so "$program" &
  pid=$!
  count() { if [ -f frames ]; then wc -l <frames; else echo 0; fi; }
  while kill -0 "$pid" 2>/dev/null && [ "$(count)" -lt 3 ] && [ "$SECONDS" -lt 60 ]; do
    sleep 0.1
  done
  presented=$(count)
  kill -TERM "$pid" 2>/dev/null || true
  status=0
  wait "$pid" || status=$?
  echo "frames presented: $presented; exit code $status"
  [ "$presented" -ge 3 ] || { echo "FAIL: fewer than 3 frames"; exit 1; }
  [ "$status" = 0 ] || { echo "FAIL: exit code $status"; exit 1; }
' || die "the installed program did not run"
lap "run"

# shellcheck disable=SC2016  # expanded inside the root
"$roots" run "$root" bash -euo pipefail -c '
  export DEBIAN_FRONTEND=noninteractive
  cd /root/package
  echo "== apt-get purge velmora"
  apt-get purge -y -q velmora >purge.log 2>&1 || { cat purge.log; exit 1; }
  left=0
  while read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    # A folder stays when another package still owns it.
    if [ -d "$path" ] && [ ! -L "$path" ] && dpkg -S "$path" >/dev/null 2>&1; then continue; fi
    echo "left after purge: $path"
    left=1
  done <files
  [ "$left" = 0 ] || exit 1
  echo "purged: none of its $(wc -l <files) paths left but folders other packages own"
' || die "purge left files behind"
lap purge

log "passed on $release in $((SECONDS - started)) s: ${timings[*]/%/;}"

#!/usr/bin/env bash
# Installs the build into a temporary prefix, as a user does into ~/.local, and checks that
# the install stands alone: nothing in it names the build tree or SDL3's own build; a copy
# of the prefix moved elsewhere presents frames with both of those hidden; the desktop
# entry, icons and AppStream data are valid and name what is installed; and the install
# manifest removes every file again.
# Usage: install_test.sh BUILD_DIR FRAME_COUNTER_LIBRARY SDL3_LIBRARY_DIR PRIVATE_SDL3(ON|OFF)
# Exit code 77 (a skip) when this machine cannot hide folders in a private mount namespace.
set -euo pipefail
# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/../../scripts/lib/common.sh"

build=$(cd "$1" && pwd)
counter=$2
sdlDir=$(realpath "$3")
privateSdl=$4
wantedFrames=3
frameWaitSeconds=60

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-install.XXXXXX")
manifest="$build/install_manifest.txt"
# The user's own manifest (of an install into ~/.local, say) survives this test.
[ -f "$manifest" ] && cp "$manifest" "$work/user-manifest"
restore() {
  if [ -f "$work/user-manifest" ]; then cp "$work/user-manifest" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
trap restore EXIT
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $*"; }

prefix="$work/prefix"
step "cmake --install into $prefix"
DESTDIR='' cmake --install "$build" --prefix "$prefix" >"$work/install.log"
cp "$manifest" "$work/manifest"

step "installed files"
for file in bin/velmora share/applications/velmora.desktop \
  share/metainfo/org.velmora.Velmora.metainfo.xml share/icons/hicolor/scalable/apps/velmora.svg \
  share/man/man6/velmora.6.gz share/doc/velmora/copyright share/doc/velmora/changelog.gz; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
[ -x "$prefix/bin/velmora" ] || fail "bin/velmora is not executable"
# PNG icons at the size their folder says: the width and height of the IHDR chunk.
pngSide() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }'; }
for side in 48 128 256; do
  icon="$prefix/share/icons/hicolor/${side}x${side}/apps/velmora.png"
  [ -f "$icon" ] || fail "no ${side}x${side} icon"
  size=$(pngSide "$icon")
  [ "$size" = "${side}x${side}" ] || fail "$icon is $size"
done

step "dynamic sections name neither the build tree nor SDL3's own build"
for elf in "$prefix/bin/velmora" "$prefix"/lib/velmora/libSDL3.so.*; do
  [ -e "$elf" ] || continue
  dynamic=$(readelf -d "$elf")
  if grep -F -e "$build" -e "$sdlDir" -e "/.cache/" <<<"$dynamic"; then
    fail "$elf points into the build tree or a cache"
  fi
done
runpath=$(readelf -d "$prefix/bin/velmora" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
if [ "$privateSdl" = ON ]; then
  [ "$runpath" = "\$ORIGIN/../lib/velmora" ] || fail "run path '$runpath', not \$ORIGIN/../lib/velmora"
  [ -f "$prefix/lib/velmora/libSDL3.so.0" ] || fail "the private SDL3 is not installed"
else
  [ -z "$runpath" ] || fail "run path '$runpath' with the system's SDL3"
  [ ! -e "$prefix/lib/velmora" ] || fail "lib/velmora installed with the system's SDL3"
fi

step "desktop entry"
entry="$prefix/share/applications/velmora.desktop"
desktop-file-validate "$entry"
exec=$(grep '^Exec=' "$entry" || true)
[ "$exec" = "Exec=$prefix/bin/velmora" ] || fail "Exec is not $prefix/bin/velmora: $exec"
grep -qx "TryExec=$prefix/bin/velmora" "$entry" || fail "TryExec is not $prefix/bin/velmora"
grep -qx "Icon=velmora" "$entry" || fail "Icon is not velmora"

step "AppStream metainfo"
metainfo="$prefix/share/metainfo/org.velmora.Velmora.metainfo.xml"
appstreamcli validate --no-net "$metainfo"
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ -f "$prefix/share/applications/$launchable" ] || fail "launchable '$launchable' is not installed"

step "a prefix with a space: Exec quoted, still valid"
spaced="$work/with space"
DESTDIR='' cmake --install "$build" --prefix "$spaced" >/dev/null
desktop-file-validate "$spaced/share/applications/velmora.desktop"
exec=$(grep '^Exec=' "$spaced/share/applications/velmora.desktop" || true)
[ "$exec" = "Exec=\"$spaced/bin/velmora\"" ] || fail "Exec not quoted: $exec"

step "a moved copy runs with the build tree and SDL3's own build hidden"
moved="$work/moved"
cp -a "$prefix" "$moved"
cp "$counter" "$work/count_frames.so"
hidden=("$build")
[ "$privateSdl" = ON ] && hidden+=("$sdlDir")
cat >"$work/run.sh" <<'RUN'
set -uo pipefail
moved=$1 work=$2 wantedFrames=$3 frameWaitSeconds=$4
shift 4
for dir in "$@"; do
  mount -t tmpfs -o size=1m,mode=0755 velmora-hidden "$dir" || exit 77
  # A mount that joined a shared peer group would reach other namespaces: take it back.
  if awk -v dir="$dir" '$5 == dir' /proc/self/mountinfo | grep -q ' shared:'; then
    umount "$dir"
    echo "the mount over $dir would be seen outside this test"
    exit 77
  fi
done
frames="$work/frames.log"
libs=$(ldd "$moved/bin/velmora") || { echo "$libs"; exit 1; }
echo "$libs"
if grep -q 'not found' <<<"$libs"; then echo "FAIL: a library is not found"; exit 1; fi
strays=$(awk '$2 == "=>" && $3 ~ /^\// { print $3 }' <<<"$libs" |
  grep -v -e "^$moved/" -e '^/lib/' -e '^/usr/lib/' -e '^/lib64/' || true)
[ -z "$strays" ] || { echo "FAIL: libraries from outside the prefix and the system: $strays"; exit 1; }
env -i PATH=/usr/bin:/bin HOME="$work" SDL_VIDEO_DRIVER=offscreen \
  VELMORA_FRAME_LOG="$frames" LD_PRELOAD="$work/count_frames.so" "$moved/bin/velmora" &
pid=$!
count() { if [ -f "$frames" ]; then wc -l <"$frames"; else echo 0; fi; }
while kill -0 "$pid" 2>/dev/null && [ "$(count)" -lt "$wantedFrames" ] &&
  [ "$SECONDS" -lt "$frameWaitSeconds" ]; do sleep 0.1; done
presented=$(count)
kill -TERM "$pid" 2>/dev/null
wait "$pid"
status=$?
echo "frames presented: $presented; exit code $status"
[ "$presented" -ge "$wantedFrames" ] || { echo "FAIL: fewer than $wantedFrames frames"; exit 1; }
[ "$status" = 0 ] || { echo "FAIL: exit code $status"; exit 1; }
RUN
# A private mount namespace hides the folders from this run only; tests beside it keep them.
# In a chroot, whose / is no mount point, the namespace keeps the propagation it inherits;
# the run checks that its own mounts stay private.
unshareArgs=(--mount)
[ "$EUID" = 0 ] || unshareArgs+=(--map-root-user)
if ! unshare "${unshareArgs[@]}" true 2>/dev/null; then
  unshareArgs+=(--propagation unchanged)
  if ! unshare "${unshareArgs[@]}" true 2>/dev/null; then
    echo "SKIP: this machine does not allow a private mount namespace (unshare ${unshareArgs[*]})"
    exit 77
  fi
fi
set +e
unshare "${unshareArgs[@]}" bash "$work/run.sh" "$moved" "$work" "$wantedFrames" \
  "$frameWaitSeconds" "${hidden[@]}"
status=$?
set -e
[ "$status" = 77 ] && { echo "SKIP: cannot mount over ${hidden[*]}"; exit 77; }
[ "$status" = 0 ] || fail "the moved install did not run alone"

step "the install manifest removes every file"
xargs -d '\n' rm -f <"$work/manifest"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "left after removing the manifest's files: $left"
files=$(wc -l <"$work/manifest")
echo "install stands alone: $files files, removed again"

#!/usr/bin/env bash
# The Debian package as a user meets it, on a fresh minimal root of RELEASE: lintian on the
# .deb (no errors, no warnings), a libdecor plugin among what a default install would bring
# (named in the package's own Recommends when it carries SDL3), `apt-get install
# --no-install-recommends ./velmora_….deb` with nothing installed before it, then the program
# started as the desktop entry's Exec names it with SDL's real video drivers: x11 against an
# Xvfb and wayland against a headless sway, both running on the host with their sockets
# bound into the root (installed inside, they would bring the very libraries under test).
# Each run must show the start title and end with exit code 0 on ESC. Every library the SDL3
# it loads opens at run time must be installed; then `apt-get purge`, after which no file of
# the package may remain. The root is removed at the end unless VELMORA_KEEP_ROOTS=1. Needs
# root (scripts/debian-root.sh).
# Usage: scripts/package-check.sh RELEASE DEB
#   RELEASE  bookworm, trixie or testing: the release DEB was built on
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib/common.sh
source "$top/scripts/lib/common.sh"
# shellcheck source=scripts/lib/packages.sh
source "$top/scripts/lib/packages.sh"
logAs package
roots="$top/scripts/debian-root.sh"

# Seconds each wait may take at most on a busy machine; every wait ends as soon as its
# state is reached.
kServerSeconds=60   # for Xvfb or sway to accept clients
kTitleSeconds=120   # for the game's window to show the start title
kExitSeconds=60     # for the game to end after ESC
kNobody=65534       # sway refuses to run as root

if [ "$#" != 2 ]; then
  sed -n 's/^# Usage: //p' "$0" >&2
  exit 2
fi
release=$1
[ -f "$2" ] || die "no package $2 (cmake --build build --target package makes it)"
deb=$(realpath "$2")
uid=$(id -u)
[ "$uid" = 0 ] || die "needs root (debootstrap, mount and chroot)"
installMissing "The package check" lintian xvfb xdotool sway wtype jq cmake binutils

# The title a new game shows, as the end-to-end tests read it: the pieces of its literal.
startTitle=$(sed -n '/kStartTitle =/,/;/p' "$top/tests/e2e/titles.h" |
  grep -o '"[^"]*"' | tr -d '"' | tr -d '\n')
[ -n "$startTitle" ] || die "no start title in tests/e2e/titles.h"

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
depends=$(dpkg-deb -f "$deb" Depends)
log "Depends: $depends"
if grep -q '/velmora/libSDL3\.so' <<<"$contents"; then
  log "carries SDL3; Recommends: $recommends"
  grep -q 'libdecor-0-plugin-1' <<<"$recommends" || die "no libdecor plugin in Recommends"
  grep -qw 'libdecor-0-0' <<<"$recommends" || die "no libdecor-0-0 in Recommends"
fi

log "lintian $(basename "$deb")"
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
# PIDs of what this script starts in the background, ended by PID.
servers=()
swayFolder=""
# forget PID: a background process that has ended and been waited for.
forget() {
  local pid kept=()
  for pid in "${servers[@]}"; do
    [ "$pid" = "$1" ] || kept+=("$pid")
  done
  servers=("${kept[@]}")
}

# Ends what is left, each by its PID; a game by its process group ("-PID") and with KILL,
# which unshare, ignoring TERM while it waits, cannot ignore: its end takes the root's
# namespace, and whatever runs inside, with it.
stopServers() {
  local pid
  for pid in "${servers[@]}"; do
    case "$pid" in
      -*) kill -KILL -- "$pid" 2>/dev/null || true ;;
      *) kill -TERM "$pid" 2>/dev/null || true ;;
    esac
    wait "${pid#-}" 2>/dev/null || true
  done
  servers=()
  if [ -n "$swayFolder" ]; then
    rm -rf --one-file-system "$swayFolder"
    swayFolder=""
  fi
}

cleanup() {
  stopServers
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
lap "fresh $release root"

# shellcheck disable=SC2016  # expanded inside the root
"$roots" run "$root" bash -euo pipefail -c '
  export DEBIAN_FRONTEND=noninteractive
  cd /root/package
  deb=$(ls velmora_*.deb)
  apt-get update -q >update.log 2>&1 || { cat update.log; exit 1; }
  echo "== apt-get install ./$deb as a player runs it, with recommends: simulated"
  apt-get install -s "./$deb" >simulated.log 2>&1 || { cat simulated.log; exit 1; }
  plugin=$(awk "/^Inst libdecor-0-plugin-1-/ { print \$2 }" simulated.log)
  [ -n "$plugin" ] || { echo "FAIL: a default install brings no libdecor plugin"; exit 1; }
  echo "a default install brings $plugin"
  echo "== apt-get install --no-install-recommends ./$deb, nothing installed before it"
  apt-get install -y -q --no-install-recommends "./$deb" >install.log 2>&1 ||
    { cat install.log; exit 1; }
  grep -E "newly installed|^Need to get" install.log
  dpkg-query -W -f "\${Package} \${Version}: Depends: \${Depends}\n" velmora
  echo "GL drivers it brought: $(dpkg-query -W -f "\${Package} " "libgl1-mesa-dri" "libegl-mesa0" \
    "libglx-mesa0" 2>/dev/null)"
  dpkg -L velmora >files
  program=$(sed -n "s/^Exec=//p" /usr/share/applications/velmora.desktop)
  libs=$(ldd "$program")
  if grep "not found" <<<"$libs"; then echo "FAIL: a library is not found"; exit 1; fi
  sdl=$(awk "/libSDL3/ { print \$3 }" <<<"$libs")
  readlink -f "$sdl" >sdl
  echo "$program loads $(cat sdl)"
' || die "apt-get install of the package failed"
lap "apt-get install"

entry="$root/usr/share/applications/velmora.desktop"
program=$(sed -n 's/^Exec=//p' "$entry")
[ -x "$root$program" ] || die "Exec=$program is not an installed program"

# waitFor SECONDS WHAT COMMAND...: until COMMAND succeeds; fails when SECONDS have passed.
waitFor() {
  local seconds=$1 what=$2 deadline=$((SECONDS + $1))
  shift 2
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || { log "no $what within $seconds s"; return 1; }
    sleep 0.1
  done
}

# --- X11: Xvfb on the host, its socket folder bound into the root --------------------------

startX11() {
  # A pipe to read the display number from, open both ways so that opening it never blocks.
  local fifo="$work/xvfb-display"
  mkfifo "$fifo"
  exec {displayFd}<>"$fifo"
  rm "$fifo"
  Xvfb -displayfd "$displayFd" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  servers+=("$!")
  local number
  # Xvfb writes its display number once it accepts clients.
  read -r -t "$kServerSeconds" number <&"$displayFd" || { cat "$work/xvfb.log"; return 1; }
  exec {displayFd}<&-
  display=":$number"
  binds=(--bind /tmp/.X11-unix)
  clientEnv=("DISPLAY=$display")
}

# The game's window, once it is shown; nothing before.
x11Window() {
  local windows
  windows=$(DISPLAY=$display xdotool search --onlyvisible --name '^Velmora' 2>/dev/null) || true
  head -n 1 <<<"$windows"
}

# The title of the game's window, once it has one.
x11Title() {
  local window
  window=$(x11Window)
  [ -n "$window" ] || return 0
  DISPLAY=$display xdotool getwindowname "$window" 2>/dev/null || true
}

# No window manager gives the window focus: the key goes to the window it is given.
x11Escape() {
  local window
  window=$(x11Window)
  [ -n "$window" ] || return 1
  DISPLAY=$display xdotool windowfocus --sync "$window" key Escape
}

# --- Wayland: a headless sway on the host, its runtime folder bound into the root -----------

# swayRun COMMAND...: COMMAND as a client of sway, in this process (exec'd by env).
swayRun() {
  env -u DISPLAY "WAYLAND_DISPLAY=$waylandSocket" "XDG_RUNTIME_DIR=$swayFolder" \
    "SWAYSOCK=$swayIpc" "$@"
}

swayAnswers() {
  waylandSocket=$(find "$swayFolder" -maxdepth 1 -name 'wayland-*' -type s -print -quit)
  [ -n "$waylandSocket" ] && swayRun swaymsg -t get_outputs >/dev/null 2>&1
}

swayHasKeyboard() {
  swayRun swaymsg -r -t get_inputs 2>/dev/null | jq -e 'any(.[]; .type == "keyboard")' >/dev/null
}

startWayland() {
  swayFolder=$(mktemp -d /tmp/velmora-package-wayland.XXXXXX)
  chown "$kNobody:$kNobody" "$swayFolder"
  printf '%s\n' "output HEADLESS-1 mode 1280x800 position 0 0" "xwayland disable" \
    "default_border none" >"$swayFolder/config"
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    XDG_RUNTIME_DIR="$swayFolder" HOME="$swayFolder" \
    setpriv --reuid="$kNobody" --regid="$kNobody" --clear-groups \
    env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK sway --config "$swayFolder/config" \
    >"$work/sway.log" 2>&1 &
  servers+=("$!")
  swayIpc="$swayFolder/sway-ipc.$kNobody.$!.sock"
  waitFor "$kServerSeconds" "sway" swayAnswers || { cat "$work/sway.log"; return 1; }
  # One virtual keyboard held throughout: a keyboard that comes and goes with each key would
  # leave the seat before the game has bound it, and the key would be lost.
  # Started as itself, not in a subshell, so that its PID is the one that ends it.
  env -u DISPLAY "WAYLAND_DISPLAY=$waylandSocket" "XDG_RUNTIME_DIR=$swayFolder" \
    wtype -s 3600000 &
  servers+=("$!")
  waitFor "$kServerSeconds" "keyboard on sway's seat" swayHasKeyboard
  binds=(--bind "$swayFolder")
  clientEnv=("WAYLAND_DISPLAY=$waylandSocket")
}

# The game's window in sway's tree.
swayWindow() {
  swayRun swaymsg -r -t get_tree 2>/dev/null |
    jq -c 'first(.. | objects | select(.app_id? == "velmora"))' 2>/dev/null || true
}

waylandTitle() { swayWindow | jq -r '.name // empty' 2>/dev/null || true; }

# The key reaches the window that has the keyboard's focus.
swayFocused() {
  local focused
  focused=$(swayWindow | jq -r '.focused' 2>/dev/null) || return 1
  [ "$focused" = true ]
}
waylandEscape() {
  waitFor "$kTitleSeconds" "keyboard focus on the game's window" swayFocused
  swayRun wtype -k Escape
}

# --- One run per driver ----------------------------------------------------------------------

# titleIs DRIVER: the game's window shows the start title.
titleIs() {
  local title
  title=$("${1}Title")
  [ "$title" = "$startTitle" ]
}

# runDriver DRIVER: the installed game on SDL's DRIVER against its server; the start title,
# then exit code 0 on ESC.
runDriver() {
  local driver=$1 log="$work/game-$1.log" game status=0
  log "== $program on SDL's $driver driver, as the desktop entry starts it"
  "start${driver^}" || die "the $driver server did not start"
  # In a session of its own, so that its process group can be ended (stopServers).
  setsid "$roots" run "${binds[@]}" "$root" env "SDL_VIDEO_DRIVER=$driver" "${clientEnv[@]}" \
    "$program" >"$log" 2>&1 &
  game=$!
  servers+=("-$game")
  gameRuns() { kill -0 "$game" 2>/dev/null; }
  showsTitle() { titleIs "$driver" || ! gameRuns; }
  waitFor "$kTitleSeconds" "start title" showsTitle || true
  if ! titleIs "$driver"; then
    local title
    title=$("${driver}Title")
    gameRuns && kill -KILL -- "-$game"
    wait "$game" || status=$?
    cat "$log" >&2
    die "$driver: no start title; the window's title is \"$title\"; the game's exit code $status"
  fi
  log "$driver: the window shows \"$startTitle\""
  "${driver}Escape" || die "$driver: sending ESC failed"
  ended() { ! gameRuns; }
  waitFor "$kExitSeconds" "end after ESC" ended || { cat "$log" >&2; die "$driver: ESC did not end it"; }
  wait "$game" || status=$?
  forget "-$game"
  [ "$status" = 0 ] || { cat "$log" >&2; die "$driver: exit code $status after ESC"; }
  log "$driver: exit code 0 after ESC"
  if [ -s "$log" ]; then
    log "$driver: the game printed:"
    cat "$log" >&2
  fi
  stopServers
  lap "$driver run"
}

for driver in x11 wayland; do
  runDriver "$driver"
done

# Every library SDL3 opens at run time, read from the library the installed game loads as
# the package's Depends were, must be in the root: SDL goes on without some of them, so the
# runs alone would not show each one missing.
sdl=$(cat "$root/root/package/sdl")
sonames=$(cmake -DVELMORA_SDL3_LIBRARY="$root$sdl" -P "$top/cmake/SdlRuntimeDepends.cmake")
[ -n "$sonames" ] || die "no run-time libraries read from $sdl"
# shellcheck disable=SC2016  # expanded inside the root
"$roots" run "$root" bash -euo pipefail -c '
  known=$(ldconfig -p)
  missing=0
  while read -r soname; do
    awk -v soname="$soname" "\$1 == soname { found = 1 } END { exit !found }" <<<"$known" ||
      { echo "FAIL: $soname is not installed"; missing=1; }
  done <<<"$1"
  [ "$missing" = 0 ]
  echo "all $(wc -l <<<"$1") libraries $2 opens at run time are installed"
' check "$sonames" "$sdl" || die "a library SDL3 opens is missing"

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

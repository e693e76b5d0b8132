#!/usr/bin/env bash
# The servers the Windows tests run on, started and stopped by CTest's fixtures, and the
# environment every test program of the Windows build runs in:
#   wine_env.sh BUILD display-start | display-stop   a private Xvfb display
#   wine_env.sh BUILD prefix                         the Wine prefix BUILD/wine, made once
#   wine_env.sh BUILD desktop-start HOLDER.exe       the program that keeps Wine's desktop up
#   wine_env.sh BUILD desktop-stop                   ... and the prefix's Wine server with it
#   wine_env.sh BUILD run COMMAND...                 COMMAND with DISPLAY, WINEPREFIX,
#                                                    WINEDEBUG and WINEDLLOVERRIDES set
# What is running is recorded in BUILD/wine-run/.
set -euo pipefail
# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/../../scripts/lib/common.sh"

build=$1
command=$2
shift 2
state="$build/wine-run"
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$state"

# alive PIDFILE NAME: whether the process recorded in PIDFILE is still the program whose
# name starts with NAME (the kernel keeps 15 characters of it).
alive() {
  local pid name
  pid=$(cat "$1" 2>/dev/null) || return 1
  name=$(cat "/proc/$pid/comm" 2>/dev/null) || return 1
  [[ "$name" == "$2"* ]]
}

# stopRecorded PIDFILE NAME: ends the process recorded in PIDFILE, if it is still NAME.
stopRecorded() {
  if alive "$1" "$2"; then
    kill "$(<"$1")"
  fi
  rm -f "$1"
}

# NOTE: a fixture's background server must leave CTest's output pipes, or CTest waits for
# it to end, and its own session, so the end of the fixture's test does not take it along.
displayStart() {
  stopRecorded "$state/xvfb.pid" Xvfb
  rm -f "$state/display"
  # Room for an 1800 x 1400 window and its frame: the game at a display scale of 2.
  setsid Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp -noreset 3>"$state/display.new" \
    </dev/null >"$state/xvfb.log" 2>&1 &
  echo "$!" >"$state/xvfb.pid"
  local tries=0
  # Xvfb writes its display number once it accepts connections.
  until [ -s "$state/display.new" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || { echo "Xvfb did not start:"; cat "$state/xvfb.log"; exit 1; }
    sleep 0.05
  done
  local display
  display=:$(head -n 1 "$state/display.new")
  echo "$display" >"$state/display"
  rm -f "$state/display.new"
  echo "Xvfb on $display"
}

displayStop() {
  stopRecorded "$state/xvfb.pid" Xvfb
  rm -f "$state/display"
}

# NOTE: the prefix must be made before anything else starts a Wine server in it: a second
# Wine program started meanwhile waits for the first's set-up, up to its own timeout. The
# lock makes test programs listed as CTest starts wait for one maker. With no window
# manager, Managed=N stops Wine waiting 2 s on every window hide. The maker has no display,
# so it waits for the Wine server and the desktop process it started to end: a program that
# came next would share that desktop, which can show no window, and hang.
ensurePrefix() {
  exec 9>"$state/prefix.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "making the Wine prefix $WINEPREFIX" >&2
    wineboot --init >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wineserver -w
  fi
  exec 9>&-
}

# The display, when the display fixture is up; otherwise none, so a program listing its
# tests never reaches a desktop the user is sitting at.
useDisplay() {
  if alive "$state/xvfb.pid" Xvfb && [ -s "$state/display" ]; then
    DISPLAY=$(cat "$state/display")
    export DISPLAY
  else
    unset DISPLAY
  fi
}

# Without a Windows program holding it, Wine ends its desktop process with the last program
# and starts it again for the next one, which makes every drawing test wait for it.
desktopStart() {
  local holder=$1
  useDisplay
  [ -n "${DISPLAY:-}" ] || { echo "no test display is running"; exit 1; }
  stopRecorded "$state/holder.pid" velmora_hold
  setsid wine "$holder" </dev/null >/dev/null 2>&1 &
  echo "$!" >"$state/holder.pid"
  # The holder is up once its desktop window is: wait for Wine's explorer to answer.
  wine cmd /c exit >/dev/null 2>&1
  echo "Wine's desktop held on $DISPLAY"
}

desktopStop() {
  stopRecorded "$state/holder.pid" velmora_hold
  wineserver -k 2>/dev/null || true
}

case "$command" in
  display-start) displayStart ;;
  display-stop) displayStop ;;
  prefix) ensurePrefix ;;
  desktop-start) desktopStart "$@" ;;
  desktop-stop) desktopStop ;;
  run)
    ensurePrefix
    useDisplay
    exec "$@"
    ;;
  *)
    echo "usage: $0 BUILD display-start|display-stop|prefix|desktop-start HOLDER|desktop-stop|run COMMAND..." >&2
    exit 2
    ;;
esac

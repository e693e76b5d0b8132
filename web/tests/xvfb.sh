#!/usr/bin/env bash
# The X display the browser tests give Firefox and WebKit, as a CTest fixture.
# Usage:
#   xvfb.sh start FILE   starts Xvfb on a free display; writes its name (":N") to FILE once
#                        it takes clients
#   xvfb.sh stop FILE    ends the Xvfb that start left, and its files
set -euo pipefail
# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/../../scripts/lib/common.sh"

kScreen=1920x1200x24  # room for the tests' 1280 x 900 view and a window's frame

usage() {
  sed -n 's/^#   //p' "$0" >&2
  exit 2
}

start() {
  local file=$1 pid
  mkdir -p "$(dirname "$file")"
  stop "$file"
  # -displayfd picks a free display and writes its number when the server is ready. The
  # server leaves CTest's pipes and process group, which would otherwise wait for it.
  setsid Xvfb -displayfd 3 -screen 0 "$kScreen" -nolisten tcp \
    3>"$file.number" >"$file.log" 2>&1 </dev/null &
  pid=$!
  echo "$pid" >"$file.pid"
  local tries
  for ((tries = 0; tries < 100; ++tries)); do
    if [ -s "$file.number" ]; then
      local display
      display=:$(tr -d '\n' <"$file.number")
      echo "$display" >"$file"
      echo "Xvfb (pid $pid) on display $display"
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "Xvfb exited at start:" >&2
      cat "$file.log" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "Xvfb took no clients within 10 s:" >&2
  cat "$file.log" >&2
  return 1
}

stop() {
  local file=$1 pid
  if [ -f "$file.pid" ]; then
    pid=$(cat "$file.pid")
    # Only our own server: the pid may have been reused since.
    local name=""
    name=$(cat "/proc/$pid/comm" 2>/dev/null) || true
    if [ "$name" = Xvfb ]; then
      kill "$pid"
      echo "stopped Xvfb (pid $pid)"
    fi
  fi
  rm -f "$file" "$file.number" "$file.pid" "$file.log"
}

[ $# = 2 ] || usage
case "$1" in
  start) start "$2" ;;
  stop) stop "$2" ;;
  *) usage ;;
esac

#!/usr/bin/env bash
# The suites that wait on other processes (the end-to-end tests on X11, sway and weston, the
# Windows build under Wine, the browser tests) run N times over on a machine made busy on
# purpose: one plain busy loop per core runs beside them for the whole check, so a test that
# passes only while the machine is idle fails here. Each suite is CTest's
# `--repeat until-fail:N`: a test counts as failed at its first failing run. Prints each
# suite's result and time; fails when any suite does. The Wine and browser suites need what
# scripts/windows.sh and scripts/web.sh need (root for the browsers' Debian 13 root on
# Debian 12).
# Usage: scripts/flake-check.sh [N [SUITE...]]   N: runs of each test, 10 by default;
#                                                SUITE: e2e, wine, web (all three by default)
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib/common.sh
source "$top/scripts/lib/common.sh"
logAs flake-check timed

repeat=${1:-10}
[[ "$repeat" =~ ^[1-9][0-9]*$ ]] || die "N must be a positive number, not '$repeat'"
[ "$#" = 0 ] || shift
suites=("$@")
[ "${#suites[@]}" -gt 0 ] || suites=(e2e wine web)
cores=$(nproc)
logs="$top/build/flake-check"

busy=()
# One busy loop per core, each ended by its own PID when the check ends however it ends.
startBusy() {
  local i
  for ((i = 0; i < cores; i++)); do
    (while :; do :; done) &
    busy+=("$!")
  done
  log "$cores busy loops running (PIDs ${busy[*]})"
}
stopBusy() {
  local pid
  for pid in "${busy[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  busy=()
}
trap stopBusy EXIT
trap "exit 1" INT TERM HUP  # so that the busy loops end with the check however it ends

# readLoad: the load averages over 1, 5 and 15 minutes into the variable load (read apart
# from the line that prints it, so a failed read is seen). The busy loops add one per core,
# and whatever else runs on the machine adds its own.
readLoad() {
  local averages
  averages=$(cut -d ' ' -f 1-3 /proc/loadavg)
  load="load $averages"
}

# The end-to-end tests of build/ on X11, sway and weston, as many at once as ./test.sh runs.
e2eSuite() {
  "$top/scripts/setup.sh" screenshot
  ctest --preset tests -L '^(e2e|wayland)$' -j "$cores" --repeat "until-fail:$repeat"
}

# The whole Windows suite under Wine; scripts/windows.sh builds what is out of date first.
wineSuite() { VELMORA_TEST_REPEAT=$repeat "$top/scripts/windows.sh"; }

# The browser tests in the three engines; scripts/web.sh builds what is out of date first.
webSuite() { VELMORA_TEST_REPEAT=$repeat "$top/scripts/web.sh"; }

main() {
  local suite
  for suite in "${suites[@]}"; do
    case "$suite" in
      e2e | wine | web) ;;
      *) die "unknown suite '$suite' (e2e, wine or web)" ;;
    esac
  done
  mkdir -p "$logs"
  startBusy
  local results=() failed=0 started status
  for suite in "${suites[@]}"; do
    readLoad
    log "$suite: every test up to $repeat times (output in $logs/$suite.log), $load"
    started=$SECONDS
    status=0
    "${suite}Suite" >"$logs/$suite.log" 2>&1 || status=$?
    # CTest's summary and the tests that failed, from the log.
    grep -E '^[0-9]+% tests passed|^[[:space:]]+[0-9]+ - .*\((Failed|Timeout|Not Run|Subprocess|Exception)' \
      "$logs/$suite.log" >&2 || true
    if [ "$status" = 0 ]; then
      readLoad
      results+=("$suite: passed $repeat runs of every test in $((SECONDS - started)) s, then $load")
    else
      readLoad
      results+=("$suite: FAILED (status $status) after $((SECONDS - started)) s, then $load, see $logs/$suite.log")
      failed=1
    fi
    log "${results[-1]}"
  done
  stopBusy
  log "with one busy loop per core ($cores), --repeat until-fail:$repeat:"
  printf '  %s\n' "${results[@]}" >&2
  return "$failed"
}

main

#!/usr/bin/env bash
# The shared pieces of scripts/lib/common.sh by tables: the log line under each script's
# tag (with the run's seconds where the script asks for them), die's line and status, and
# readLines, which must give no element for no text.
# Usage: library_test.sh SOURCE_DIR
set -euo pipefail
# shellcheck source=scripts/lib/common.sh
source "$1/scripts/lib/common.sh"

failed=0
# same WHAT EXPECTED ACTUAL: notes a failure unless ACTUAL is EXPECTED.
same() {
  if [ "$3" = "$2" ]; then
    echo "ok: $1"
  else
    echo "FAIL: $1: expected '$2', got '$3'"
    failed=1
  fi
}

# Each case: tag, logAs's second word, the seconds the clock is set to, then the line log
# should print, with S for the seconds it read.
kLogCases=(
  "sdl3||0|[sdl3] building"
  "debian-check trixie||0|[debian-check trixie] building"
  "web|timed|93|[web] S s: building"
  "windows|timed|0|[windows] S s: building"
  "||5|building"
)
for entry in "${kLogCases[@]}"; do
  IFS='|' read -r tag timed seconds expected <<<"$entry"
  output=$( (logAs "$tag" "$timed" && SECONDS=$seconds && log building && echo "$SECONDS" >&2) 2>&1)
  line=${output%$'\n'*}
  after=${output##*$'\n'}
  # The clock may pass a second between its setting and the line; then the line may show
  # the seconds read after it.
  late=${expected/S/$after}
  expected=${expected/S/$seconds}
  [ "$line" != "$late" ] || expected=$late
  same "log as '$tag' $timed" "$expected" "$line"
done

status=0
line=$( (logAs package && die "no package") 2>&1) || status=$?
same "die's line" "[package] no package" "$line"
same "die's status" 1 "$status"

lines=(unchanged)
readLines lines ""
same "lines of no text" 0 "${#lines[@]}"
readLines lines $'one two\n\nthree'
same "lines of three" "3:one two::three" "${#lines[@]}:${lines[0]}:${lines[1]}:${lines[2]}"
exit "$failed"

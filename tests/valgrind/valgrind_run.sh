#!/usr/bin/env bash
# The real binary under valgrind's leak check with SDL's offscreen driver: start-up, a few
# presented passes, then SIGTERM, which SDL turns into a quit event, so the program leaves
# its loop and shuts down through its normal path. Passes when valgrind reports no error
# (suppressions in velmora.supp, each used for at most one loss record, a few kilobytes in
# all) and the program's exit code is 0.
# Usage: valgrind_run.sh VELMORA_BINARY FRAME_COUNTER_LIBRARY SUPPRESSIONS OUTPUT_DIR
set -uo pipefail

binary=$1
counter=$2
suppressions=$3
out=$4
wantedFrames=5
# The first frame is slow under valgrind (llvmpipe compiles its shaders: about 10 s here).
frameWaitSeconds=90
# Mesa 22 keeps about 7 kB of one-off blocks, Mesa 25 about 3 kB.
maxSuppressedBytes=16384
log="$out/valgrind.log"
frames="$out/frames.log"

command -v valgrind >/dev/null || { echo "valgrind is not installed (Debian package: valgrind)"; exit 1; }
mkdir -p "$out"
rm -f "$log" "$frames"
frameCount() { if [ -f "$frames" ]; then wc -l <"$frames"; else echo 0; fi; }
fewerFrames() {
  local count
  count=$(frameCount)
  [ "$count" -lt "$wantedFrames" ]
}

SDL_VIDEO_DRIVER=offscreen VELMORA_FRAME_LOG="$frames" LD_PRELOAD="$counter" \
  valgrind --leak-check=full --error-exitcode=1 --num-callers=40 --keep-debuginfo=yes \
  -s --suppressions="$suppressions" --log-file="$log" "$binary" &
pid=$!

while kill -0 "$pid" 2>/dev/null && fewerFrames &&
  [ "$SECONDS" -lt "$frameWaitSeconds" ]; do
  sleep 0.2
done
presented=$(frameCount)
kill -TERM "$pid" 2>/dev/null
wait "$pid"
status=$?

total=$(frameCount)
echo "frames presented before SIGTERM: $presented; in all: $total; exit code $status; $SECONDS s"
grep -E 'definitely lost:|indirectly lost:|possibly lost:|suppressed:|ERROR SUMMARY' "$log"
failed=0
if [ "$presented" -lt "$wantedFrames" ]; then
  echo "FAIL: $presented of $wantedFrames frames within $frameWaitSeconds s"
  failed=1
fi
if [ "$status" != 0 ]; then
  echo "FAIL: exit code $status (1: valgrind found errors; above 128: killed by a signal)"
  failed=1
fi
grep -q 'ERROR SUMMARY: 0 errors' "$log" || failed=1

# The leak suppressions describe one-off driver blocks: each may hide one loss record, and
# all of them together a few kilobytes. More means a driver allocation repeated for us.
overused=$(awk '/used_suppression:.* suppressed: / && $3 ~ /^[0-9]+$/ && $3 > 1 { print $4 }' "$log" | sort -u)
if [ -n "$overused" ]; then
  echo "FAIL: suppressions hiding more than one loss record each: $overused"
  failed=1
fi
suppressedBytes=$(awk '/LEAK SUMMARY/ { summary = 1 }
  summary && /suppressed:/ { gsub(",", "", $3); print $3; exit }' "$log")
if [ "${suppressedBytes:-0}" -gt "$maxSuppressedBytes" ]; then
  echo "FAIL: $suppressedBytes bytes suppressed, more than the drivers' $maxSuppressedBytes"
  failed=1
fi
if [ "$failed" != 0 ]; then
  echo "---- $log"
  cat "$log"
fi
exit "$failed"

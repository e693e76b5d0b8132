#!/usr/bin/env bash
# The valgrind check run against a build of the game that loses a block on its own call
# path every frame: the check must fail, and name that leak, or it could not catch one of
# ours either. Usage: leak_is_caught.sh LEAKING_BINARY FRAME_COUNTER_LIBRARY SUPPRESSIONS OUTPUT_DIR
set -euo pipefail
# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/../../scripts/lib/common.sh"

out=$4
log="$out/valgrind.log"
mkdir -p "$out"
if bash "$(dirname "$0")/valgrind_run.sh" "$@" >"$out/check.log" 2>&1; then
  echo "FAIL: the valgrind check passed a game that leaks every frame"
  cat "$out/check.log"
  exit 1
fi
grep -E 'frames presented|definitely lost:' "$out/check.log"

# A definitely-lost record whose allocation stack runs through the leaking wrapper.
if ! awk '/are definitely lost in loss record/ { inRecord = 1; next }
          inRecord && /__wrap_SDL_GL_SwapWindow/ { found = 1 }
          /^==[0-9]+== $/ { inRecord = 0 }
          END { exit found ? 0 : 1 }' "$log"; then
  echo "FAIL: the check failed, but not on the leak of the game's own code"
  cat "$log"
  exit 1
fi
echo "the check fails on the leak in the game's own code, as it must"

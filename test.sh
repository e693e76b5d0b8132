#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: the unit tests under
# AddressSanitizer and UndefinedBehaviorSanitizer first, then the whole suite.
# No -e (and so none of the scripts' library, which is about errexit): every stage runs even
# when an earlier one fails; the last line decides the status.
set -uo pipefail
cd "$(dirname "$0")" || exit 1
scripts/setup.sh test || exit 1

echo "== unit tests under AddressSanitizer + UndefinedBehaviorSanitizer"
jobs=$(nproc)
ctest --preset asan -j "$jobs"
sanitized=$?

if [ "${VELMORA_FUZZ_SECONDS:-0}" != 0 ]; then
  echo "== fuzzing the simulation for ${VELMORA_FUZZ_SECONDS} s"
  scripts/fuzz.sh "${VELMORA_FUZZ_SECONDS}" || sanitized=1
fi

echo "== all tests"
ctest --preset tests -j "$jobs"
full=$?
[ "$sanitized" = 0 ] && [ "$full" = 0 ]

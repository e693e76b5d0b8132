#!/usr/bin/env bash
# Installs clang and its libFuzzer when missing, builds the simulation fuzzer into
# build-fuzz/ and runs it for SECONDS over the committed seeds in tests/fuzz/corpus/. New
# inputs go to a scratch corpus in the build tree; a crash lands in tests/fuzz/regressions/,
# which the normal suite replays.
# Usage: scripts/fuzz.sh SECONDS [libFuzzer flags...]
set -euo pipefail

seconds=${1:-}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: $0 SECONDS [libFuzzer flags...]   (SECONDS > 0)" >&2
  exit 2
fi
shift
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib/common.sh
source "$top/scripts/lib/common.sh"
logAs fuzz
build="$top/build-fuzz"
scratch="$build/corpus"
regressions="$top/tests/fuzz/regressions"

# clang and the compiler-rt package of its own version, installed as root or named.
"$top/scripts/setup.sh" fuzz
for tool in clang clang++; do
  command -v "$tool" >/dev/null || { log "needs $tool"; exit 1; }
done

# A fuzz-only configuration: the simulation and its fuzzer, no SDL3, GL or GoogleTest.
log "configuring $build"
(cd "$top" && cmake --preset fuzz >&2)
(cd "$top" && cmake --build --preset fuzz >&2)

mkdir -p "$scratch" "$regressions"
log "running for $seconds s; new inputs in $scratch, crashes in $regressions"
# -max_len covers the largest case (1233 bytes); later bytes would be ignored anyway.
"$build/velmora_sim_fuzzer" -max_total_time="$seconds" -max_len=1280 -timeout=30 \
  -print_final_stats=1 -artifact_prefix="$regressions/" "$@" \
  "$scratch" "$top/tests/fuzz/corpus"

#!/bin/sh
# hold.sh STAGE: where VELMORA_FAKE_SDL_HOLD names STAGE, notes in the folder
# VELMORA_FAKE_SDL_GATE that the run VELMORA_FAKE_SDL_RUN reached it, then waits there until
# the gate holds the file "open-RUN" (or is gone, when the test ended). Anywhere else, nothing.
set -eu
[ "${VELMORA_FAKE_SDL_HOLD:-}" = "$1" ] || exit 0
gate=$VELMORA_FAKE_SDL_GATE
run=${VELMORA_FAKE_SDL_RUN:-run}
touch "$gate/$run.at-$1"
while [ -d "$gate" ] && [ ! -e "$gate/open-$run" ]; do sleep 0.05; done

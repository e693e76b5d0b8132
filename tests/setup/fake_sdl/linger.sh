#!/bin/sh
# linger.sh: where VELMORA_FAKE_SDL_LINGER names a folder, leaves a process running after the
# build, as a Wine server outlives the program that started it, until that folder is gone.
# Its pid goes to FOLDER/lingerer.pid. Anywhere else, nothing.
set -eu
folder=${VELMORA_FAKE_SDL_LINGER:-}
[ -n "$folder" ] || exit 0
# Its output goes nowhere: only the descriptors it was given unasked are under test.
sh -c 'while [ -d "$1" ]; do sleep 0.1; done' linger "$folder" </dev/null >/dev/null 2>&1 &
echo "$!" >"$folder/lingerer.pid"

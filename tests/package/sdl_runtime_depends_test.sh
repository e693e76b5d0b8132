#!/usr/bin/env bash
# What the Debian package depends on for the libraries SDL3 opens at run time
# (cmake/SdlRuntimeDepends.cmake): of a stand-in library's names, only the drivers' libraries
# count, with the version the symbols it looks up need; a driver's library that no installed
# package holds stops the packaging and names itself; the build's own SDL3, where given,
# brings what its drivers open and nothing only optional features try.
# Usage: sdl_runtime_depends_test.sh SOURCE_DIR FAKE_SDL FAKE_SDL_WITH_ABSENT [carried|system SDL3]
set -euo pipefail

module="$1/cmake/SdlRuntimeDepends.cmake"
fake=$2
fakeAbsent=$3
kind=${4:-}
sdl=${5:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-depends.XXXXXX")
trap 'rm -rf "$work"' EXIT

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# sonames LIBRARY / depends LIBRARY: the module's two answers, one entry a line.
sonames() { cmake -DVELMORA_SDL3_LIBRARY="$1" -P "$module"; }
depends() {
  cmake -DVELMORA_SDL3_LIBRARY="$1" -DVELMORA_DEPENDS_WORK="$work/stub" -P "$module" |
    sed 's/, /\n/g'
}

expected=$(printf '%s\n' libXi.so.6 libwayland-client.so.0)
got=$(sonames "$fake")
if [ "$got" = "$expected" ]; then
  echo "ok: the stand-in's run-time libraries are ${got//$'\n'/ }"
else
  fail "the stand-in's run-time libraries: expected [$expected], got [$got]"
fi

# Each line: a Depends entry the stand-in must give exactly. libxi6 with no version: the
# stand-in looks up none of its symbols.
got=$(depends "$fake")
expectedDepends=$(printf '%s\n' 'libwayland-client0 (>= 1.20.0)' libxi6)
sorted=$(sort <<<"$got")
if [ "$sorted" = "$expectedDepends" ]; then
  echo "ok: the stand-in's Depends are ${got//$'\n'/ }"
else
  fail "the stand-in's Depends: expected [$expectedDepends], got [$got]"
fi

# A library no package here holds: the packaging stops, naming it and what to do.
status=0
message=$(depends "$fakeAbsent" 2>&1) || status=$?
# CMake wraps its messages.
message=$(tr -s ' \n' '  ' <<<"$message")
if [ "$status" != 0 ] && grep -q 'opens libvelmora-absent.so.7 at run time' <<<"$message" &&
  grep -q 'kVelmoraOptionalSonames' <<<"$message"; then
  echo "ok: an absent library stops the packaging and is named"
else
  fail "an absent library: exit code $status, message: $message"
fi

# The build's own SDL3: every library its drivers open, where it is carried; EGL, which
# Debian's libsdl3-0 only recommends, where it is the system's. Neither brings what only
# optional features try.
if [ -n "$sdl" ]; then
  got=$(depends "$sdl")
  echo "the $kind SDL3's Depends: ${got//$'\n'/ }"
  required=(libegl1)
  versioned=()
  if [ "$kind" = carried ]; then
    # Without libXi the X11 driver jumps to address 0 at start.
    required+=(libx11-6 libxext6 libxcursor1 libxi6 libxfixes3 libxrandr2 libxss1
               libwayland-client0 libwayland-cursor0 libwayland-egl1 libxkbcommon0)
    # The symbols SDL looks up give the versions where the packages' symbols files have them.
    versioned=(libxi6 libxrandr2 libwayland-client0 libxkbcommon0)
  fi
  for package in "${required[@]}"; do
    grep -q "^$package\\( \\|$\\)" <<<"$got" || fail "the $kind SDL3's Depends lack $package"
  done
  for package in "${versioned[@]}"; do
    grep -q "^$package (>= " <<<"$got" || fail "the $kind SDL3's $package has no version"
  done
  for package in libgles2 libopengl0 libvulkan1 libx11-xcb1 libudev1 libdbus-1-3 liburing2 \
    libdecor-0-0 libc6; do
    if grep -q "^$package\\( \\|$\\)" <<<"$got"; then fail "the $kind SDL3's Depends name $package"; fi
  done
fi

[ "$failed" = 0 ] && echo "passed"
exit "$failed"

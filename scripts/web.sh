#!/usr/bin/env bash
# The web build: SDL3 for Emscripten (from Debian's source package, cached per SDL and
# emscripten version), the game into build-web/ with the web preset, the ZIP to host, then
# the browser tests in headless Chromium. Debian 13 runs it directly; elsewhere it runs
# inside a fresh Debian 13 root (scripts/debian-root.sh) copied from a prepared one that
# keeps the toolchain, so only the first run downloads it.
# Usage:
#   scripts/web.sh          build, package and test; ends with the tests' summary line
#   scripts/web.sh bench    the web frame against the native frame, same states, one run
#   scripts/web.sh serve    serves build-web/ on 127.0.0.1 for trying it in a browser
set -euo pipefail
shopt -s inherit_errexit  # a failing step inside $(...) stops the script too

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-web"
native="$build/native"  # the native frames and benchmark the browser is compared with
cacheRoot="${VELMORA_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora}"
webCache="$cacheRoot/web"
release=trixie  # the release that ships the emscripten the build is made with
jobs=${VELMORA_WEB_JOBS:-$(nproc)}
servePort=${VELMORA_WEB_PORT:-8018}

# shellcheck source=scripts/debian.sh
source "$(dirname "$0")/debian.sh"

log() { echo "[web] ${SECONDS} s: $*" >&2; }
die() {
  log "$*"
  exit 1
}

# Everything the build and its tests use, all from Debian 13: the toolchain, the browser
# and Node, the source package tools, and the native build the browser is compared with.
packages=(emscripten cmake ninja-build pkg-config g++ make python3 nodejs npm chromium
          fonts-dejavu-core ca-certificates dpkg-dev debian-archive-keyring
          libsdl3-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libgtest-dev
          libbenchmark-dev libx11-dev libstb-dev nlohmann-json3-dev)

onRelease() {
  # shellcheck disable=SC1091  # the running system's own file
  [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = "$release" ]
}

# --- Outside Debian 13: a fresh root ------------------------------------------------------

# The prepared root: a Debian 13 base with the packages installed, made once per package
# list. Its name carries the list's hash, so a changed list makes a new one.
preparedRoot() {
  local key prepared
  key=$(printf '%s\n' "${packages[@]}" | sha256sum | cut -c1-12)
  prepared="$webCache/root-$release-$key"
  mkdir -p "$webCache"
  exec 8>"$prepared.lock"
  flock 8
  if [ ! -f "$prepared/.prepared" ]; then
    log "preparing a $release root with the web toolchain in $prepared (once)"
    "$top/scripts/debian-root.sh" remove "$prepared.partial" >&2
    "$top/scripts/debian-root.sh" make "$release" "$prepared.partial" >&2
    "$top/scripts/debian-root.sh" run "$prepared.partial" bash -euo pipefail -c '
      export DEBIAN_FRONTEND=noninteractive
      apt-get update -q
      apt-get install -y -q --no-install-recommends "$@"
      apt-get clean
      rm -rf /var/lib/apt/lists/*
    ' prepare "${packages[@]}" >&2
    rm -rf --one-file-system "$prepared"
    mv "$prepared.partial" "$prepared"
    touch "$prepared/.prepared"
    # Roots prepared for an older package list are not used again.
    local old
    for old in "$webCache/root-$release-"*; do
      if [ -d "$old" ] && [ "$old" != "$prepared" ] && [ "$old" != "$prepared.partial" ]; then
        log "removing $old, prepared for another package list"
        "$top/scripts/debian-root.sh" remove "$old" >&2
      fi
    done
  fi
  exec 8>&-
  echo "$prepared"
}

inRoot() {
  [ "$(id -u)" = 0 ] || die "outside Debian 13 this needs root for its Debian 13 root (debootstrap, mount and chroot)"
  local prepared work status=0
  prepared=$(preparedRoot)
  work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-web.XXXXXX")
  # shellcheck disable=SC2064  # the folder is fixed now
  trap "'$top/scripts/debian-root.sh' remove '$work/root' || true; rm -rf '$work'" EXIT
  log "copying the prepared root into $work/root"
  mkdir -p "$work/root"
  cp -a --reflink=auto "$prepared/." "$work/root/"
  rm -f "$work/root/.prepared"
  # This machine's certificate authorities, so npm reaches its registry from inside the
  # root the way it does from the host.
  if [ -f /etc/ssl/certs/ca-certificates.crt ]; then
    cp /etc/ssl/certs/ca-certificates.crt "$work/root/etc/ssl/certs/ca-certificates.crt"
  fi
  mkdir -p "$webCache"
  log "running the web build inside the $release root"
  VELMORA_WEB_CACHE="$cacheRoot" VELMORA_WEB_JOBS="$jobs" \
    "$top/scripts/debian-root.sh" run --bind "$top" --bind "$cacheRoot" "$work/root" \
    "$top/scripts/web.sh" "$@" || status=$?
  return "$status"
}

# --- On Debian 13 -------------------------------------------------------------------------

emscriptenVersion() { dpkg-query -W -f='${Version}' emscripten; }

# SDL3 for Emscripten as a static library with video only; prints its CMake package folder.
# The cache folder is named by SDL's and emscripten's versions; the newest complete one wins.
buildSdl3() {
  local emVersion dir found=""
  emVersion=$(emscriptenVersion)
  while read -r dir; do
    [ -f "$dir/.complete" ] && found=$dir
  done < <(printf '%s\n' "$webCache"/sdl3-*-emscripten-"$emVersion" | sort -V)
  if [ -n "$found" ]; then
    log "using cached $found"
    echo "$found/lib/cmake/SDL3"
    return 0
  fi
  local work fetched version srcDir prefix
  work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-web-sdl3.XXXXXX")
  log "fetching libsdl3 from $release"
  if ! fetched=$(fetchDebianSource libsdl3 "$release" "$work"); then
    rm -rf "$work"
    return 1
  fi
  read -r version srcDir <<<"$fetched"
  prefix="$webCache/sdl3-$version-emscripten-$emVersion"
  log "building SDL3 $version for Emscripten into $prefix"
  rm -rf "$prefix"
  # The temporary folder's name stays out of the game (SDL's asserts name their files).
  emcmake cmake -S "$srcDir" -B "$work/build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    -DCMAKE_C_FLAGS="-ffile-prefix-map=$work=sdl3-build" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TESTS=OFF -DSDL_TEST_LIBRARY=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_DOCS=OFF \
    -DSDL_AUDIO=OFF -DSDL_CAMERA=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_DIALOG=OFF \
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF \
    -DSDL_GPU=OFF -DSDL_RENDER=OFF -DSDL_VULKAN=OFF -DSDL_VIDEO=ON -DSDL_OPENGLES=ON >&2
  cmake --build "$work/build" -j "$jobs" >&2
  cmake --install "$work/build" >&2
  touch "$prefix/.complete"
  rm -rf "$work"
  echo "$prefix/lib/cmake/SDL3"
}

# The native tree of the same sources: the reference frames and the native frame benchmark.
buildNative() {
  log "building the native reference tools in $native"
  cmake -S "$top" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORA_BUILD_TESTS=ON -DVELMORA_BUILD_BENCH=ON >"$build/native-configure.log" 2>&1 ||
    { cat "$build/native-configure.log" >&2; return 1; }
  cmake --build "$native" -j "$jobs" --target "$@" >&2
}

buildWeb() {
  local sdlDir
  sdlDir=$(buildSdl3)
  log "configuring $build (emscripten $(emscriptenVersion))"
  (cd "$top" && emcmake cmake --preset web -DSDL3_DIR="$sdlDir" >&2)
  log "building"
  cmake --build "$build" -j "$jobs" >&2
  cmake --build "$build" --target velmora_web_zip >&2
}

# The same game with the layer's test-only faults built in, which the page's address
# switches on: the browser tests show with it that their comparison catches a broken layer.
buildFaulty() {
  local sdlDir
  sdlDir=$(buildSdl3)
  log "building the game with the layer's test faults in $build/faults"
  emcmake cmake -S "$top" -B "$build/faults" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSDL3_DIR="$sdlDir" -DVELMORA_GL1_TEST_HOOKS=ON >"$build/faults-configure.log" 2>&1 ||
    { cat "$build/faults-configure.log" >&2; return 1; }
  cmake --build "$build/faults" -j "$jobs" --target velmora >&2
}

# Puppeteer from the lock file; its browser download is skipped, Debian's chromium is used.
npmInstall() {
  if [ -f "$top/node_modules/.package-lock.json" ] &&
    cmp -s "$top/package-lock.json" "$top/node_modules/.velmora-lock"; then
    return 0
  fi
  log "installing the test modules (npm ci)"
  (cd "$top" && PUPPETEER_SKIP_DOWNLOAD=1 npm_config_cache="$webCache/npm" \
    npm_config_cafile=/etc/ssl/certs/ca-certificates.crt \
    npm ci --no-audit --no-fund --loglevel=error >&2)
  cp "$top/package-lock.json" "$top/node_modules/.velmora-lock"
}

onDebian13() {
  local command=${1:-test}
  installMissing "The web build" "${packages[@]}"
  # NOTE: Debian's emscripten comes with its system libraries built, in a frozen cache of
  # its own; an EM_CACHE elsewhere would have to be filled and is refused.
  mkdir -p "$build"
  case "$command" in
    test)
      buildWeb
      buildFaulty
      buildNative velmora_reference_frame
      npmInstall
      log "browser tests"
      mkdir -p "$build/test-output"
      cd "$top"
      VELMORA_BUILD_WEB="$build" VELMORA_NATIVE="$native" \
        node --test --test-concurrency=1 --test-timeout=120000 web/tests/
      ;;
    bench)
      buildWeb
      buildNative velmora_frame_bench
      npmInstall
      cd "$top"
      VELMORA_BUILD_WEB="$build" VELMORA_NATIVE="$native" node web/bench/run.mjs
      ;;
    *) die "unknown command '$command' (test, bench or serve)" ;;
  esac
}

serve() {
  [ -f "$build/index.html" ] || die "nothing built in $build yet: run scripts/web.sh first"
  log "serving $build on http://127.0.0.1:$servePort/ (Ctrl-C stops)"
  echo "http://127.0.0.1:$servePort/"
  cd "$build"
  exec python3 -m http.server --bind 127.0.0.1 "$servePort"
}

main() {
  case "${1:-}" in
    serve) serve ;;
    "" | bench)
      if onRelease; then
        onDebian13 "${1:-test}"
      else
        inRoot "$@"
      fi
      ;;
    *) die "usage: scripts/web.sh [bench|serve]" ;;
  esac
}

main "$@"

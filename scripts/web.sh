#!/usr/bin/env bash
# The web build: SDL3 for Emscripten (from Debian's source package, cached per SDL and
# emscripten version), the game into build-web/ with the web preset, the ZIP to host, then
# the browser tests under CTest in Chromium, Firefox ESR and WebKitGTK. Debian 13 runs it
# directly; elsewhere it runs inside a fresh Debian 13 root (scripts/debian-root.sh) copied
# from a prepared one that keeps the toolchain, so only the first run downloads it.
# Usage:
#   scripts/web.sh          build, package and test; ends with CTest's summary, the ZIP's
#                           path and the command to try it
#   scripts/web.sh bench    the web frame against the native frame, same states, one run
#   scripts/web.sh serve    serves build-web/ on 127.0.0.1 for trying it in a browser
# VELMORA_TEST_REPEAT=N runs each browser test up to N times, stopping at its first failure
# (scripts/flake-check.sh).
set -euo pipefail

# shellcheck source=scripts/lib/common.sh
source "$(dirname "$0")/lib/common.sh"

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-web"
native="$build/native"  # the native frames and benchmark the browser is compared with
iconDrawer="$native/velmora_draw_icons"  # draws the web app's icons in the web build
# The cache this run keeps its builds in: inside the Debian 13 root, the outer run's, bound
# there at its own path.
runCache=${VELMORA_WEB_CACHE:-$cacheRoot}
webCache="$runCache/web"
release=trixie  # the release that ships the emscripten the build is made with
jobs=${VELMORA_WEB_JOBS:-$(nproc)}
servePort=${VELMORA_WEB_PORT:-8018}

# shellcheck source=scripts/lib/packages.sh
source "$(dirname "$0")/lib/packages.sh"
# shellcheck source=scripts/lib/sdl3-options.sh
source "$(dirname "$0")/lib/sdl3-options.sh"
# shellcheck source=scripts/lib/build-cache.sh
source "$(dirname "$0")/lib/build-cache.sh"

# One clock for the whole run: the run inside the root goes on from the outer one's start.
export VELMORA_WEB_START=${VELMORA_WEB_START:-$(date +%s)}
SECONDS=$(($(date +%s) - VELMORA_WEB_START))

logAs web timed

# Everything the build and its tests use, all from Debian 13: the toolchain, the three
# browser engines (Firefox and WebKitGTK draw WebGL only on an X display, hence Xvfb) and
# Node, the source package tools, and the native build the browser is compared with.
packages=(emscripten cmake ninja-build pkg-config g++ make python3 nodejs npm
          chromium firefox-esr webkit2gtk-driver xvfb xauth
          fonts-dejavu-core ca-certificates dpkg-dev debian-archive-keyring
          libsdl3-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libgtest-dev
          libbenchmark-dev libx11-dev libstb-dev nlohmann-json3-dev)

onRelease() {
  local codename
  # shellcheck disable=SC1091  # the running system's own file
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ "$codename" = "$release" ]
}

# --- Outside Debian 13: a fresh root ------------------------------------------------------

# The prepared root's folder: its name carries the package list's hash, so a changed list
# makes a new one.
preparedRootDir() {
  local hash
  hash=$(printf '%s\n' "${packages[@]}" | sha256sum | cut -c1-12)
  echo "$webCache/root-$release-$hash"
}

# Runs "$@" with its output in the log file $1 (appended); on failure prints the log's last
# lines and its path. For apt and debootstrap, whose progress is thousands of lines. A
# subshell, so that a function's exit is reported too.
logged() {
  local logFile=$1 status=0
  shift
  ("$@") >>"$logFile" 2>&1 || status=$?
  if [ "$status" != 0 ]; then
    tail -n 20 "$logFile" >&2
    log "failed (status $status); the whole output is in $logFile"
  fi
  return "$status"
}

# The prepared root: a Debian 13 base with the packages installed, made once per package
# list.
preparedRoot() {
  local prepared
  prepared=$(preparedRootDir)
  # Ready: no lock, which runs holding it shared would keep for their whole run.
  if [ -f "$prepared/.prepared" ]; then
    echo "$prepared"
    return 0
  fi
  mkdir -p "$webCache"
  exec 8>"$prepared.lock"
  flock 8
  if [ ! -f "$prepared/.prepared" ]; then
    local logFile="$prepared.log"
    log "preparing a $release root with the web toolchain in $prepared (once; output in $logFile)"
    : >"$logFile"
    logged "$logFile" "$top/scripts/debian-root.sh" remove "$prepared.partial"
    logged "$logFile" "$top/scripts/debian-root.sh" make "$release" "$prepared.partial"
    logged "$logFile" "$top/scripts/debian-root.sh" run "$prepared.partial" bash -euo pipefail -c '
      export DEBIAN_FRONTEND=noninteractive
      apt-get update -q
      apt-get install -y -q --no-install-recommends "$@"
      apt-get clean
      rm -rf /var/lib/apt/lists/*
    ' prepare "${packages[@]}"
    local size
    size=$(du -sh --one-file-system "$prepared.partial" | cut -f1)
    log "prepared ($size)"
    rm -rf --one-file-system "$prepared"
    mv "$prepared.partial" "$prepared"
    touch "$prepared/.prepared"
    # Roots prepared for an older package list are not used again.
    local old
    for old in "$webCache/root-$release-"*; do
      if [ -d "$old" ] && [ "$old" != "$prepared" ] && [ "$old" != "$prepared.partial" ]; then
        # Not while a run of another tree still sees it (it holds the lock shared).
        if (flock -n 6 || exit 1) 6>"$old.lock"; then
          log "removing $old, prepared for another package list"
          "$top/scripts/debian-root.sh" remove "$old" >&2
        fi
      fi
    done
  fi
  exec 8>&-
  echo "$prepared"
}

# The run's own root at $1/root: the prepared root under an overlay, whose changes go to
# $1/upper and end with the run, in seconds; where overlays cannot be mounted, a copy
# (4 GB, some 20 s to copy and a minute to remove). Prints how it is to be removed.
freshRoot() {
  local prepared=$1 work=$2
  mkdir -p "$work/root" "$work/upper" "$work/overlay-work"
  if mount -t overlay velmora-web -o \
    "lowerdir=$prepared,upperdir=$work/upper,workdir=$work/overlay-work" "$work/root" 2>/dev/null; then
    log "the prepared root under an overlay at $work/root"
    echo overlay
  else
    log "copying the prepared root into $work/root (no overlay here)"
    cp -a --reflink=auto "$prepared/." "$work/root/"
    echo copy
  fi
}

# Removes the run's root that freshRoot made, and the folder around it.
removeFreshRoot() {
  local work=$1 kind=$2
  if [ "$kind" = overlay ]; then
    umount "$work/root"
  else
    "$top/scripts/debian-root.sh" remove "$work/root" >&2
  fi
  rm -rf --one-file-system "$work"
}

inRoot() {
  [ "$EUID" = 0 ] || die "outside Debian 13 this needs root for its Debian 13 root (debootstrap, mount and chroot)"
  local prepared work kind status=0
  prepared=$(preparedRoot)
  # Held shared for the run, so that no other tree's run removes the prepared root meanwhile.
  exec 7>"$prepared.lock"
  flock -s 7
  work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-web.XXXXXX")
  kind=$(freshRoot "$prepared" "$work")
  # shellcheck disable=SC2064  # the folder and its kind are fixed now
  trap "removeFreshRoot '$work' '$kind' || true" EXIT
  rm -f "$work/root/.prepared"
  # This machine's certificate authorities, so npm reaches its registry from inside the
  # root the way it does from the host.
  if [ -f /etc/ssl/certs/ca-certificates.crt ]; then
    cp /etc/ssl/certs/ca-certificates.crt "$work/root/etc/ssl/certs/ca-certificates.crt"
  fi
  mkdir -p "$webCache"
  log "running the web build inside the $release root"
  VELMORA_WEB_CACHE="$runCache" VELMORA_WEB_JOBS="$jobs" VELMORA_WEB_IN_ROOT=1 \
    "$top/scripts/debian-root.sh" run --bind "$top" --bind "$runCache" "$work/root" \
    "$top/scripts/web.sh" "$@" || status=$?
  log "removing the run's root"
  removeFreshRoot "$work" "$kind"
  trap - EXIT
  exec 7>&-
  return "$status"
}

# Says before anything starts what this run will download and keep, and where: only what
# is not there yet.
announce() {
  local kept=()
  if ! onRelease; then
    # The base root is only needed to prepare the root, and lives where debian-root.sh keeps it.
    local base="$cacheRoot/roots/$release"
    local prepared
    prepared=$(preparedRootDir)
    if [ ! -f "$prepared/.prepared" ]; then
      [ -d "$base" ] || kept+=("a minimal Debian 13 base root (debootstrap, about 130 MB) in $base")
      kept+=("Debian 13 packages, the toolchain and three browsers (about 830 MB downloaded, 4.1 GB kept) in $prepared")
    fi
  else
    local pkg missing=()
    for pkg in "${packages[@]}"; do
      [ "$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)" = "install ok installed" ] ||
        missing+=("$pkg")
    done
    [ "${#missing[@]}" = 0 ] ||
      kept+=("${#missing[@]} missing Debian packages installed with apt (up to about 830 MB downloaded, 4 GB installed): ${missing[*]}")
  fi
  compgen -G "$webCache/sdl3-*-emscripten-*/.complete" >/dev/null ||
    kept+=("SDL3's Debian source (12 MB, not kept) and its Emscripten build (5 MB) in $webCache")
  [ -f "$top/node_modules/.velmora-lock" ] ||
    kept+=("the test modules and Closure Compiler from npm (174 MB) in $top/node_modules, npm's cache (130 MB) in $webCache/npm")
  if [ "${#kept[@]}" = 0 ]; then
    log "everything it needs is cached: nothing is downloaded"
  else
    log "this run downloads and keeps:"
    local line
    for line in "${kept[@]}"; do echo "    - $line" >&2; done
  fi
  log "it builds into $build (about 15 MB)"
}

# --- On Debian 13 -------------------------------------------------------------------------

emscriptenVersion() { dpkg-query -W -f='${Version}' emscripten; }

# SDL3 for Emscripten as a static library with video only; prints its CMake package folder.
# The cache folder is named by SDL's and emscripten's versions; the newest complete one wins.
buildSdl3() {
  local prefix emscripten
  emscripten=$(emscriptenVersion)
  prefix=$(cachedSourceBuild --jobs "$jobs" "$webCache" sdl3 "-emscripten-$emscripten" \
    libsdl3 "$release" -- emcmake cmake -G Ninja "${sdlCommonOptions[@]}" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF \
    -DSDL_OPENGLES=ON) || return 1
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
  local sdlDir emscripten
  sdlDir=$(buildSdl3)
  emscripten=$(emscriptenVersion)
  log "configuring $build (emscripten $emscripten)"
  (cd "$top" && emcmake cmake --preset web -DSDL3_DIR="$sdlDir" \
    -DVELMORA_WEB_ICON_DRAWER="$iconDrawer" >&2)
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
    -DSDL3_DIR="$sdlDir" -DVELMORA_GL1_TEST_HOOKS=ON -DVELMORA_WEB_ICON_DRAWER="$iconDrawer" \
    >"$build/faults-configure.log" 2>&1 ||
    { cat "$build/faults-configure.log" >&2; return 1; }
  cmake --build "$build/faults" -j "$jobs" --target velmora velmora_web_page >&2
}

# Puppeteer and Closure Compiler from the lock file; puppeteer's browser download is skipped,
# Debian's chromium is used.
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
  mkdir -p "$build"
  logged "$build/apt.log" installMissing "The web build" "${packages[@]}"
  # NOTE: Debian's emscripten comes with its system libraries built, in a frozen cache of
  # its own; an EM_CACHE elsewhere would have to be filled and is refused.
  mkdir -p "$build"
  case "$command" in
    test)
      buildNative velmora_draw_icons velmora_reference_frame
      npmInstall
      buildWeb
      buildFaulty
      log "browser tests (ctest --preset web)"
      mkdir -p "$build/test-output"
      cd "$top"
      local repeat=()
      [ -z "${VELMORA_TEST_REPEAT:-}" ] || repeat=(--repeat "until-fail:$VELMORA_TEST_REPEAT")
      ctest --preset web "${repeat[@]}"
      ;;
    bench)
      buildNative velmora_draw_icons velmora_frame_bench
      npmInstall
      buildWeb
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
      [ -n "${VELMORA_WEB_IN_ROOT:-}" ] || announce
      if onRelease; then
        onDebian13 "${1:-test}"
      else
        inRoot "$@"
      fi
      if [ -z "${1:-}" ] && [ -z "${VELMORA_WEB_IN_ROOT:-}" ]; then
        log "done"
        local zip
        zip=$(compgen -G "$build/velmora-*-web.zip")
        echo "The ZIP to host: $zip"
        echo "To try it: scripts/web.sh serve, then open http://127.0.0.1:$servePort/"
      fi
      ;;
    *) die "usage: scripts/web.sh [bench|serve]" ;;
  esac
}

main "$@"

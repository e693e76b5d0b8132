#!/usr/bin/env bash
# Stands in for the heavy commands of scripts/release.sh (VELMORA_RELEASE_STUB): makes the
# files each real one leaves where the script looks for them, in seconds and without root.
# git runs for real, so the tarball is the one a release makes.
# Usage: stand_in.sh PART COMMAND ARG...
set -euo pipefail

part=$1
shift
echo "stand-in for $part: $*" >>"${STAND_IN_LOG:-/dev/null}"

# fakeSdl3 FOLDER VERSION: the version file of SDL3's CMake package folder FOLDER.
fakeSdl3() {
  mkdir -p "$1"
  echo "set(PACKAGE_VERSION \"$2\")" >"$1/SDL3ConfigVersion.cmake"
}

case "$(basename "$1")" in
  git) exec "$@" ;;
  debian-root.sh)
    action=$2 root=${*: -1}
    case "$action" in
      make) mkdir -p "$root" ;;
      remove) rm -rf "$root" ;;
      run)
        root=$3
        name=${*: -2:1}
        version=${name#velmora-}
        number=${part#debian}
        release="$root/root/release"
        [ -f "$release/$name.tar.gz" ] || { echo "no tarball in the root"; exit 1; }
        echo "package of Debian $number" >"$release/velmora_${version}-1~deb${number}_amd64.deb"
        printf 'g++-12 12.2.0-14 amd64\nbinutils 2.40-2 amd64\n' >"$release/dpkg-l.txt"
        if [ "$number" = 12 ]; then
          dir=/root/.cache/velmora/sdl3-3.2.10+ds-1-x11-wayland-offscreen
          fakeSdl3 "$root$dir/lib/cmake/SDL3" 3.2.10
          echo "$dir/lib/cmake/SDL3" >"$release/sdl3-dir.txt"
          echo >"$release/sdl3-owner.txt"
        else
          fakeSdl3 "$root/usr/lib/x86_64-linux-gnu/cmake/SDL3" 3.2.20
          echo /usr/lib/x86_64-linux-gnu/cmake/SDL3 >"$release/sdl3-dir.txt"
          echo "libsdl3-dev 3.2.20+ds-2" >"$release/sdl3-owner.txt"
        fi
        ;;
      *) exit 2 ;;
    esac
    ;;
  package-check.sh) [ -f "$3" ] || { echo "no package $3 to check"; exit 1; } ;;
  windows.sh | web.sh)
    src=$(cd "$(dirname "$1")/.." && pwd)
    build="$src/build-$part"
    mkdir -p "$build"
    if [ "$part" = windows ]; then
      sdl="$build/cache/sdl3-reproducible-3.2.10+ds-1"
    else
      sdl="$build/cache/sdl3-3.2.10+ds-1-emscripten-3.1.69+dfsg-3"
      version=$(basename "$src")
      echo zip >"$build/$version-web.zip"
    fi
    fakeSdl3 "$sdl/lib/cmake/SDL3" 3.2.10
    echo "SDL3_DIR:PATH=$sdl/lib/cmake/SDL3" >"$build/CMakeCache.txt"
    ;;
  cmake)
    [ "$2" = --build ] || exit 2
    version=$(basename "$(dirname "$3")")
    echo zip >"$3/$version-win64.zip"
    echo exe >"$3/$version-win64-setup.exe"
    ;;
  *)
    echo "stand-in: no stand-in for $1"
    exit 2
    ;;
esac

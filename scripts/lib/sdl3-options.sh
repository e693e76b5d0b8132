#!/usr/bin/env bash
# SDL3's source builds: the Debian packages the Linux one needs and the CMake options every
# one of them shares. Source it; it defines two lists only.

# What SDL3's Linux source build needs: apt-get source, and the X11, EGL, Wayland and
# libdecor development files of its video drivers.
# shellcheck disable=SC2034  # for the scripts that source this file
sdlBuildPackages=(dpkg-dev debian-archive-keyring pkg-config libx11-dev libxext-dev
                  libxrandr-dev libxcursor-dev libxi-dev libxfixes-dev libxss-dev libegl-dev
                  libwayland-dev wayland-protocols libxkbcommon-dev libdecor-0-dev)

# SDL3's CMake options every build of it here shares: video and its events only, none of
# SDL's tests, examples or documents. Each build adds its library kind and drivers.
# shellcheck disable=SC2034  # for the scripts that source this file
sdlCommonOptions=(
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_LIBDIR=lib
  -DSDL_TESTS=OFF -DSDL_TEST_LIBRARY=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_DOCS=OFF
  -DSDL_AUDIO=OFF -DSDL_CAMERA=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_DIALOG=OFF
  -DSDL_GPU=OFF -DSDL_RENDER=OFF -DSDL_VULKAN=OFF -DSDL_VIDEO=ON
)

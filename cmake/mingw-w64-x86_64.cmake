# Cross-compiles for 64-bit Windows with Debian's mingw-w64 toolchain. The POSIX thread
# flavour is named outright: with both installed, the plain compiler names are the win32
# flavour, whose libstdc++ has no std::thread or std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMORA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMORA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMORA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMORA_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW root only; packages may also live outside it,
# so a Windows SDL3 or GoogleTest prefix given in CMAKE_PREFIX_PATH is honoured.
set(CMAKE_FIND_ROOT_PATH /usr/${VELMORA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Test programs run under Wine where it is installed (test discovery and ctest).
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(VELMORA_WINE NAMES wine)
  if(VELMORA_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMORA_WINE})
  endif()
endif()

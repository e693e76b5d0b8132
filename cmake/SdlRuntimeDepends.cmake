# The libraries SDL3 opens at run time (dlopen), for its video drivers and their GL, and the
# package dependencies that bring them. dpkg-shlibdeps sees only a library's DT_NEEDED, so
# the names are read from the built library itself: SDL's build writes each soname it will
# open into it as a string, and only for the drivers it was built with. A carried SDL3
# opens every X11 and Wayland library this way; Debian's own libsdl3-0 links those and
# depends on them, but opens EGL, without which no GL window can be made on Wayland, and
# only recommends it.
# Run as a script it prints the sonames, one a line, or with a work folder the Depends:
#   cmake -DVELMORA_SDL3_LIBRARY=FILE [-DVELMORA_DEPENDS_WORK=DIR] -P cmake/SdlRuntimeDepends.cmake
cmake_minimum_required(VERSION 3.25)

# Sonames SDL opens only for a feature it can do without, or that come another way: desktop
# GL (the game links libGL itself, which SDL falls back to after libOpenGL), GLES, Vulkan
# (with the X11-XCB bridge its X11 surfaces need), udev, D-Bus, IBus, io_uring, sound (the
# game plays none), Thai line breaks in SDL's message boxes, the tray's GTK and app
# indicator, Steam, and libdecor (recommended, as the compositor may draw the title bar
# instead). Every other soname in the library counts.
set(kVelmoraOptionalSonames
    "^lib(GL|OpenGL)\\.so"
    "^libGLES"
    "^libvulkan\\.so"
    "^libX11-xcb\\.so"
    "^liburing"
    "^lib(asound|pulse|pipewire-|jack|sndio)"
    "^libthai\\.so"
    "^libudev\\.so"
    "^libdbus-"
    "^libibus-"
    "^lib(gtk|gdk)-3\\.so"
    "^lib(ayatana-)?appindicator3?\\.so"
    "^libsteam_api\\.so"
    "^libdecor-")

# velmoraSdlRuntimeSonames(LIBRARY READELF OUT): the sonames LIBRARY names as strings that
# it neither is nor links (DT_SONAME, DT_NEEDED) and that are not optional, sorted.
function(velmoraSdlRuntimeSonames library readelf out)
  file(STRINGS "${library}" named REGEX "^lib[A-Za-z0-9_+-]+(\\.[A-Za-z0-9_+-]+)*\\.so(\\.[0-9]+)*$")
  execute_process(COMMAND "${readelf}" --dynamic "${library}" OUTPUT_VARIABLE dynamic
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "(NEEDED|SONAME)[^\n]*\\[[^]\n]+\\]" linked "${dynamic}")
  list(TRANSFORM linked REPLACE ".*\\[([^]]+)\\]$" "\\1")
  set(sonames "")
  foreach(name IN LISTS named)
    if(name IN_LIST linked)
      continue()
    endif()
    set(optional OFF)
    foreach(pattern IN LISTS kVelmoraOptionalSonames)
      if(name MATCHES "${pattern}")
        set(optional ON)
      endif()
    endforeach()
    if(NOT optional)
      list(APPEND sonames "${name}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES sonames)
  list(SORT sonames)
  set(${out} "${sonames}" PARENT_SCOPE)
endfunction()

# velmoraSdlRuntimeDepends(LIBRARY WORK OUT): the Depends entries, with versions, of the
# packages holding the sonames LIBRARY opens, through dpkg-shlibdeps on a throw-away program
# in the folder WORK. The program is linked against those sonames and refers to every
# symbol of theirs that LIBRARY looks up by name, so the versions are the ones the symbols
# files give for what SDL really uses. Needs cc, nm, readelf and dpkg-shlibdeps.
function(velmoraSdlRuntimeDepends library work out)
  find_program(velmoraCc NAMES cc gcc REQUIRED)
  find_program(velmoraNm nm REQUIRED)
  find_program(velmoraReadelf readelf REQUIRED)
  find_program(velmoraShlibdeps dpkg-shlibdeps REQUIRED)
  velmoraSdlRuntimeSonames("${library}" "${velmoraReadelf}" sonames)
  if(sonames STREQUAL "")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()

  # The names LIBRARY holds, one a line, to look the libraries' symbols up in.
  file(STRINGS "${library}" strings REGEX "^[A-Za-z_][A-Za-z0-9_]+$")
  list(JOIN strings "\n" strings)
  set(strings "\n${strings}\n")
  set(links "")
  set(symbols "")
  foreach(soname IN LISTS sonames)
    execute_process(COMMAND "${velmoraCc}" "-print-file-name=${soname}"
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR
        "SDL3 (${library}) opens ${soname} at run time, which is not installed here, so the "
        "package cannot depend on it. Install the package holding it (apt-file search "
        "${soname}); if SDL only tries it for a feature it can do without, add it to "
        "kVelmoraOptionalSonames in ${CMAKE_CURRENT_FUNCTION_LIST_FILE}.")
    endif()
    list(APPEND links "-l:${soname}")
    execute_process(COMMAND "${velmoraNm}" --dynamic --defined-only "${path}"
                    OUTPUT_VARIABLE exported COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "[^ \n]+\n" exported "${exported}")
    foreach(symbol IN LISTS exported)
      string(REGEX REPLACE "@.*|\n" "" symbol "${symbol}")
      string(FIND "${strings}" "\n${symbol}\n" at)
      if(NOT at EQUAL -1)
        list(APPEND symbols "${symbol}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES symbols)

  # The types do not matter to the linker: each name only has to be an undefined symbol.
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}/debian")
  file(WRITE "${work}/debian/control" "")
  set(declarations "")
  set(references "")
  foreach(symbol IN LISTS symbols)
    string(APPEND declarations "extern char ${symbol}[];\n")
    string(APPEND references "  ${symbol},\n")
  endforeach()
  file(WRITE "${work}/stub.c" "${declarations}const void *const velmoraUsed[] = {
${references}  0,
};
int main(int argc, char **argv) { (void)argv; return velmoraUsed[argc] == 0; }
")
  execute_process(
    COMMAND "${velmoraCc}" -O0 -o stub stub.c -Wl,--no-as-needed ${links} -Wl,--as-needed
    WORKING_DIRECTORY "${work}" RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Linking a program against ${sonames} failed:\n${errors}")
  endif()
  # The C library is the game's own dependency, at the version the game needs.
  execute_process(
    COMMAND "${velmoraShlibdeps}" -O -xlibc6 stub
    WORKING_DIRECTORY "${work}" RESULT_VARIABLE status OUTPUT_VARIABLE substvars
    ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT substvars MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps on the program linked against ${sonames} failed:\n${errors}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT VELMORA_SDL3_LIBRARY)
    message(FATAL_ERROR "usage: cmake -DVELMORA_SDL3_LIBRARY=FILE [-DVELMORA_DEPENDS_WORK=DIR] "
                        "-P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  if(VELMORA_DEPENDS_WORK)
    # With a work folder: the Depends entries instead.
    velmoraSdlRuntimeDepends("${VELMORA_SDL3_LIBRARY}" "${VELMORA_DEPENDS_WORK}" lines)
  else()
    find_program(velmoraReadelf readelf REQUIRED)
    velmoraSdlRuntimeSonames("${VELMORA_SDL3_LIBRARY}" "${velmoraReadelf}" lines)
  endif()
  list(JOIN lines "\n" lines)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${lines}")
endif()

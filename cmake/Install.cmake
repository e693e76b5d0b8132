# What `cmake --install` puts where: the game, its private SDL3 when the build uses its
# own, the desktop entry, icons, AppStream data, manual page, copyright and changelog.
# Nothing installed points into the build tree or a cache.
include(GNUInstallDirs)

# Windows has none of the freedesktop files below; its flat folder is installed by the
# Windows rules of app/ and cmake/Packaging.cmake.
if(WIN32)
  return()
endif()

set(VELMORA_RELEASE_DATE 2026-12-20)  # the release of PROJECT_VERSION
set(VELMORA_RELEASE_DATE_RFC2822 "Sun, 20 Dec 2026 12:00:00 +0000")
# The project has neither a web site nor a mail domain of its own yet: .invalid says so
# plainly, and a packager who has them sets these.
set(VELMORA_SITE_URL "https://velmora.invalid" CACHE STRING
    "Web site the AppStream data points to (screenshot)")
set(VELMORA_CONTACT "The Velmora authors <authors@velmora.invalid>" CACHE STRING
    "Contact of the package maintainer and the changelog")

set(VELMORA_DOCDIR "${CMAKE_INSTALL_DATADIR}/doc/velmora")
set(VELMORA_PRIVATE_LIBDIR "${CMAKE_INSTALL_LIBDIR}/velmora")

# An SDL3 outside the toolchain's own library folders is the project's own build in the
# user's cache: it goes beside the game, found through a run path relative to the binary.
# The system's SDL3 is linked as usual and the installed binary has no run path.
get_target_property(velmoraSdl3Library SDL3::SDL3-shared LOCATION)
get_filename_component(velmoraSdl3Dir "${velmoraSdl3Library}" DIRECTORY)
file(REAL_PATH "${velmoraSdl3Dir}" velmoraSdl3Dir)
set(VELMORA_PRIVATE_SDL3 ON)
foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES)
  if(NOT IS_DIRECTORY "${dir}")
    continue()
  endif()
  file(REAL_PATH "${dir}" dir)
  if(dir STREQUAL velmoraSdl3Dir)
    set(VELMORA_PRIVATE_SDL3 OFF)
  endif()
endforeach()
message(STATUS "SDL3 ${velmoraSdl3Library}: installed beside the game: ${VELMORA_PRIVATE_SDL3}")

# Debian keeps games in /usr/games: an install into /usr, the package's prefix, puts the
# binary there, any other prefix in bin/. Both lie one level below the prefix.
install(CODE "
  set(VELMORA_INSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(VELMORA_INSTALL_BINDIR games)
  endif()")
install(TARGETS velmora RUNTIME DESTINATION "\${VELMORA_INSTALL_BINDIR}")
if(VELMORA_PRIVATE_SDL3)
  file(RELATIVE_PATH velmoraBinToLib "${CMAKE_INSTALL_FULL_BINDIR}"
       "${CMAKE_INSTALL_PREFIX}/${VELMORA_PRIVATE_LIBDIR}")
  set_target_properties(velmora PROPERTIES INSTALL_RPATH "$ORIGIN/${velmoraBinToLib}")
  install(IMPORTED_RUNTIME_ARTIFACTS SDL3::SDL3-shared LIBRARY DESTINATION ${VELMORA_PRIVATE_LIBDIR})
  # `cmake --install --strip` and the package strip the carried library as well.
  get_filename_component(velmoraSdl3File "${velmoraSdl3Library}" NAME)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
        --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VELMORA_PRIVATE_LIBDIR}/${velmoraSdl3File}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()

# Desktop integration: the entry is written at install time, when the prefix is known.
set(velmoraData ${PROJECT_SOURCE_DIR}/app/data)
install(CODE "
  set(VELMORA_DESKTOP_TEMPLATE \"${velmoraData}/velmora.desktop.in\")
  set(VELMORA_DESKTOP_STAGED \"${PROJECT_BINARY_DIR}/install/velmora.desktop\")
  set(VELMORA_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallDesktopEntry.cmake)
install(DIRECTORY ${velmoraData}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
configure_file(${velmoraData}/org.velmora.Velmora.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/install/org.velmora.Velmora.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/install/org.velmora.Velmora.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Copyright (the private SDL3's too when it is installed) and changelog.
set(VELMORA_SDL3_COPYRIGHT "")
if(VELMORA_PRIVATE_SDL3)
  find_file(velmoraSdl3Licence LICENSE.txt PATHS "${velmoraSdl3Dir}/../share/licenses/SDL3"
            NO_DEFAULT_PATH NO_CACHE)
  set(sdl3Holder "1997-2025 Sam Lantinga <slouken@libsdl.org>")
  if(velmoraSdl3Licence)
    file(STRINGS "${velmoraSdl3Licence}" sdl3Holder LIMIT_COUNT 1 REGEX "^Copyright")
    string(REGEX REPLACE "^Copyright (\\([Cc]\\) )?" "" sdl3Holder "${sdl3Holder}")
  endif()
  set(VELMORA_SDL3_COPYRIGHT "
Files: */velmora/libSDL3.so*
Copyright: ${sdl3Holder}
License: Zlib
Comment: SDL3 built from Debian's libsdl3 source package; its own third-party parts are
 listed in that package's copyright file.
")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${PROJECT_BINARY_DIR}/install/copyright
               @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${PROJECT_BINARY_DIR}/install/changelog
               @ONLY)

# Compressed without a time stamp, so the same sources give the same files.
find_program(VELMORA_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/install/changelog.gz ${PROJECT_BINARY_DIR}/install/velmora.6.gz
  COMMAND ${VELMORA_GZIP} -9nc ${PROJECT_BINARY_DIR}/install/changelog >
          ${PROJECT_BINARY_DIR}/install/changelog.gz
  COMMAND ${VELMORA_GZIP} -9nc ${velmoraData}/velmora.6 > ${PROJECT_BINARY_DIR}/install/velmora.6.gz
  DEPENDS ${PROJECT_BINARY_DIR}/install/changelog ${velmoraData}/velmora.6
  COMMENT "Compressing the changelog and the manual page")
add_custom_target(velmora_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/install/changelog.gz
                                           ${PROJECT_BINARY_DIR}/install/velmora.6.gz)
install(FILES ${PROJECT_BINARY_DIR}/install/velmora.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_BINARY_DIR}/install/copyright ${PROJECT_BINARY_DIR}/install/changelog.gz
        DESTINATION ${VELMORA_DOCDIR})

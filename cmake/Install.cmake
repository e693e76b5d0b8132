# What `cmake --install` puts where: the game, its private SDL3 when the build uses its
# own, the desktop entry, icons, AppStream data, manual page, copyright and changelogs.
# Nothing installed points into the build tree or a cache.
include(GNUInstallDirs)

# Windows has none of the freedesktop files below; its flat folder is installed by the
# Windows rules of app/ and cmake/Packaging.cmake.
if(WIN32)
  return()
endif()

# The project has neither a web site nor a mail domain of its own yet: .invalid says so
# plainly, and a packager who has them sets these.
set(VELMORA_SITE_URL "https://velmora.invalid" CACHE STRING
    "Web site the AppStream data points to (screenshot)")
set(VELMORA_CONTACT "The Velmora authors <authors@velmora.invalid>" CACHE STRING
    "Contact of the package maintainer and the changelog")

set(VELMORA_DOCDIR "${CMAKE_INSTALL_DATADIR}/doc/velmora")
set(VELMORA_PRIVATE_LIBDIR "${CMAKE_INSTALL_LIBDIR}/velmora")
set(VELMORA_PACKAGE_PRIVATE_LIBDIR lib/games/velmora)  # the same, in an install into /usr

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

# Debian keeps games in /usr/games and their private libraries in /usr/lib/games: an install
# into /usr, the package's prefix, puts the binary and the carried SDL3 there, any other
# prefix in bin/ and lib/velmora/. The binaries lie one level below the prefix either way.
# NOTE: not /usr/lib/velmora: CPack's DEB generator adds ldconfig calls to the maintainer
# scripts for a library in any folder right below /usr/lib, which ld.so never reads anyway.
install(CODE "
  set(VELMORA_INSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(VELMORA_INSTALL_PRIVATE_LIBDIR \"${VELMORA_PRIVATE_LIBDIR}\")
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(VELMORA_INSTALL_BINDIR games)
    set(VELMORA_INSTALL_PRIVATE_LIBDIR \"${VELMORA_PACKAGE_PRIVATE_LIBDIR}\")
  endif()")
install(TARGETS velmora RUNTIME DESTINATION "\${VELMORA_INSTALL_BINDIR}")
if(VELMORA_PRIVATE_SDL3)
  file(RELATIVE_PATH velmoraBinToLib "${CMAKE_INSTALL_FULL_BINDIR}"
       "${CMAKE_INSTALL_PREFIX}/${VELMORA_PRIVATE_LIBDIR}")
  set_target_properties(velmora PROPERTIES INSTALL_RPATH "$ORIGIN/${velmoraBinToLib}")
  install(IMPORTED_RUNTIME_ARTIFACTS SDL3::SDL3-shared
          LIBRARY DESTINATION "\${VELMORA_INSTALL_PRIVATE_LIBDIR}")
  # The package's run path leads to its own folder; the build's run path, which CMake
  # replaced, leaves room for the longer one.
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      file(RPATH_SET FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/velmora\"
           NEW_RPATH \"\\\$ORIGIN/../${VELMORA_PACKAGE_PRIVATE_LIBDIR}\")
    endif()")
  # `cmake --install --strip` and the package strip the carried library as well.
  get_filename_component(velmoraSdl3File "${velmoraSdl3Library}" NAME)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
        --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${VELMORA_INSTALL_PRIVATE_LIBDIR}/${velmoraSdl3File}\"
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

# Copyright (the private SDL3's too when it is installed) and the package's changelog.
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
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in
               ${PROJECT_BINARY_DIR}/install/changelog.Debian @ONLY)
configure_file(${velmoraData}/velmora.6.in ${PROJECT_BINARY_DIR}/install/velmora.6 @ONLY)

# Compressed without a time stamp, so the same sources give the same files: the project's
# own changelog, the package's (Debian keeps the two apart) and the manual page.
find_program(VELMORA_GZIP gzip REQUIRED)
set(velmoraCompressed "")
foreach(pair IN ITEMS "${PROJECT_SOURCE_DIR}/CHANGELOG.md=changelog"
                      "${PROJECT_BINARY_DIR}/install/changelog.Debian=changelog.Debian"
                      "${PROJECT_BINARY_DIR}/install/velmora.6=velmora.6")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 plain)
  list(GET pair 1 name)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/install/${name}.gz
    COMMAND ${VELMORA_GZIP} -9nc ${plain} > ${PROJECT_BINARY_DIR}/install/${name}.gz
    DEPENDS ${plain}
    COMMENT "Compressing ${name}")
  list(APPEND velmoraCompressed ${PROJECT_BINARY_DIR}/install/${name}.gz)
endforeach()
add_custom_target(velmora_docs ALL DEPENDS ${velmoraCompressed})
install(FILES ${PROJECT_BINARY_DIR}/install/velmora.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_BINARY_DIR}/install/copyright ${PROJECT_BINARY_DIR}/install/changelog.gz
              ${PROJECT_BINARY_DIR}/install/changelog.Debian.gz
        DESTINATION ${VELMORA_DOCDIR})

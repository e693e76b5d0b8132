# Packages made with CPack from the install rules: `cmake --build build --target package`.
# Debian and the like: build/velmora_VERSION-REVISION_ARCH.deb, whose dependencies dpkg-shlibdeps
# reads from the binary and the private SDL3 it carries, together with the libraries that SDL3
# opens at run time, whichever SDL3 it uses.
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "The Velmora authors")
set(CPACK_PACKAGE_CONTACT "${VELMORA_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "spinning cube and bouncing balls desktop toy")
# Lines of the extended description, kept under 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Velmora is a small real-time 3D scene in one window: a cube with six coloured"
  "faces spins in the middle of a closed room while balls bounce off the walls"
  "and the cube. Each hit on the cube may spawn a new ball, until the room holds"
  "64. Balls leave through the four windows in the side walls, and when the last"
  "one is gone the window that took the most is the winner."
  ""
  "It needs an OpenGL driver that offers the fixed-function pipeline.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# Packing stamps every entry with the source's time (cmake/SourceDate.cmake), read when
# CPack runs; ZIPs are packed again in name order, and nothing in a package takes its rights
# from the umask.
set(velmoraCpackConfig [=[
include("@PROJECT_SOURCE_DIR@/cmake/SourceDate.cmake")
velmoraSourceDateEpoch("@PROJECT_SOURCE_DIR@" velmoraEpoch)
if(NOT velmoraEpoch STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} "${velmoraEpoch}")
endif()
]=])
# Folders made while packing have these rights whatever the umask, those CPack makes
# itself included.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StagedFolders.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/SortedZip.cmake
                              ${PROJECT_SOURCE_DIR}/cmake/DebMemberModes.cmake)

if(WIN32)
  # Windows: one ZIP with a flat folder holding the game, SDL3.dll, the licence and a short
  # README; the C and C++ runtimes are linked in, so nothing else is needed beside them.
  # The licence gets the name and the line ends Notepad expects, which older Windows needs
  # to show it as more than one line.
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/install/LICENSE.txt @ONLY
                 NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/install/LICENSE.txt DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/app/windows/README.txt DESTINATION .)
  # `cmake --install --strip`, the ZIP and the installer strip the game only; SDL3.dll, an
  # imported file, is stripped here, after app/ installed it.
  # NOTE: strip writes its own time into a PE header unless SOURCE_DATE_EPOCH names one; 0
  # keeps the header as the link left it (--no-insert-timestamp), the same build after build.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_COMMAND}\" -E env SOURCE_DATE_EPOCH=0
        \"${CMAKE_STRIP}\" --strip-all
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/SDL3.dll\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
  set(CPACK_GENERATOR ZIP)
  set(VELMORA_ZIP_NAME velmora-${PROJECT_VERSION}-win64)  # CPack changes its own variable
  set(CPACK_PACKAGE_FILE_NAME ${VELMORA_ZIP_NAME})
  set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
  # The installer, for those who want a Start menu entry and an uninstaller.
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsInstaller.cmake)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE "${VELMORA_DEBIAN_REVISION}")
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  if(VELMORA_PRIVATE_SDL3)
    # The carried SDL3 answers for its own soname. The folder is relative to the staging
    # root, where CPack runs dpkg-shlibdeps; the $ORIGIN run path leads there as well.
    string(REGEX REPLACE "^/" "" stagedPrefix "${CPACK_PACKAGING_INSTALL_PREFIX}")
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${stagedPrefix}/${VELMORA_PACKAGE_PRIVATE_LIBDIR}")
    # Where the compositor leaves the title bar to the client (GNOME, weston), the carried SDL
    # draws it through libdecor, which it opens at run time, so dpkg-shlibdeps cannot see it;
    # libdecor in turn needs a plugin to draw with. A distribution's SDL3 package brings
    # libdecor and its recommended plugin itself.
    file(STRINGS "${velmoraSdl3Library}" velmoraSdl3Libdecor LIMIT_COUNT 1 REGEX "^libdecor-0\\.so")
    if(velmoraSdl3Libdecor)
      set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
          "libdecor-0-0, libdecor-0-plugin-1-cairo | libdecor-0-plugin-1")
    endif()
  endif()
  # The libraries SDL3 opens at run time are out of dpkg-shlibdeps' sight as well: without
  # the X11 ones a carried SDL3 crashes at start, without EGL no SDL3 opens a window on
  # Wayland. They are read from the library when the package is made
  # (cmake/SdlRuntimeDepends.cmake); CPack adds what dpkg-shlibdeps finds for the binaries.
  string(APPEND velmoraCpackConfig [=[
if(CPACK_GENERATOR STREQUAL "DEB")
  include("@PROJECT_SOURCE_DIR@/cmake/SdlRuntimeDepends.cmake")
  velmoraSdlRuntimeDepends("@velmoraSdl3Library@" "@PROJECT_BINARY_DIR@/sdl-runtime-depends"
                           CPACK_DEBIAN_PACKAGE_DEPENDS)
endif()
]=])
endif()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake @ONLY
     CONTENT "${velmoraCpackConfig}")
include(CPack)

# The Windows installer, build-windows/velmora-VERSION-win64-setup.exe, made with NSIS from a
# staged copy of the install rules the ZIP is made from, so both carry the same files.
# Built with everything else; on its own: cmake --build build-windows --target velmora_installer
find_program(VELMORA_MAKENSIS makensis)
# The game's icon, where the Windows build has one, unless another is given.
set(velmoraIcon "")
if(EXISTS ${PROJECT_SOURCE_DIR}/app/windows/velmora.ico)
  set(velmoraIcon ${PROJECT_SOURCE_DIR}/app/windows/velmora.ico)
endif()
set(VELMORA_WINDOWS_ICON "${velmoraIcon}" CACHE FILEPATH
    "Icon (.ico) the installer carries; empty for NSIS's own")
if(NOT VELMORA_MAKENSIS)
  if(VELMORA_BUILD_TESTS)
    message(FATAL_ERROR "The Windows tests check the installer, made with makensis, which was not "
                        "found (Debian: apt-get install nsis).")
  endif()
  message(STATUS "makensis not found (Debian: nsis): no installer, only the ZIP")
  return()
endif()

set(VELMORA_INSTALLER_SCRIPT ${PROJECT_SOURCE_DIR}/app/windows/installer.nsi)
set(VELMORA_INSTALLER ${PROJECT_BINARY_DIR}/velmora-${PROJECT_VERSION}-win64-setup.exe)
set(VELMORA_INSTALLER_STAGE ${PROJECT_BINARY_DIR}/installer/stage)
set(iconDepends "")
if(VELMORA_WINDOWS_ICON)
  set(iconDepends ${VELMORA_WINDOWS_ICON})
endif()

# The install rules are in cmake_install.cmake, which a configure rewrites when they change.
add_custom_command(
  OUTPUT ${VELMORA_INSTALLER}
  COMMAND ${CMAKE_COMMAND} -DMAKENSIS=${VELMORA_MAKENSIS} -DSCRIPT=${VELMORA_INSTALLER_SCRIPT}
          -DBUILD=${PROJECT_BINARY_DIR} -DSTAGE=${VELMORA_INSTALLER_STAGE}
          -DVERSION=${PROJECT_VERSION}
          -DOUTPUT=${VELMORA_INSTALLER} -DICON=${VELMORA_WINDOWS_ICON}
          -P ${CMAKE_CURRENT_LIST_DIR}/MakeInstaller.cmake
  DEPENDS velmora $<TARGET_FILE:velmora> ${PROJECT_BINARY_DIR}/cmake_install.cmake
          ${VELMORA_INSTALLER_SCRIPT} ${CMAKE_CURRENT_LIST_DIR}/MakeInstaller.cmake
          ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/app/windows/README.txt ${iconDepends}
  COMMENT "Making the installer ${VELMORA_INSTALLER}"
  VERBATIM)
add_custom_target(velmora_installer ALL DEPENDS ${VELMORA_INSTALLER})

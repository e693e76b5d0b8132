# The Windows installer, build-windows/velmora-VERSION-win64-setup.exe, made with NSIS from a
# staged copy of the install rules the ZIP is made from, so both carry the same files.
# Built with everything else; on its own: cmake --build build-windows --target velmora_installer
find_program(VELMORA_MAKENSIS makensis)
# The installer and its uninstaller wear the game's icon, the one app/windows/Resources.cmake
# makes for velmora.exe, unless another is given.
set(VELMORA_WINDOWS_ICON "" CACHE FILEPATH
    "Icon (.ico) the installer carries instead of the game's own; empty for the game's")
if(NOT VELMORA_MAKENSIS)
  if(VELMORA_BUILD_TESTS)
    message(FATAL_ERROR "The Windows tests check the installer, made with makensis, which was not "
                        "found (Debian: apt-get install nsis).")
  endif()
  message(STATUS "makensis not found (Debian: nsis): no installer, only the ZIP")
  return()
endif()
find_program(VELMORA_PNGTOPNM pngtopnm)
find_program(VELMORA_PPMTOBMP ppmtobmp)
if(NOT VELMORA_PNGTOPNM OR NOT VELMORA_PPMTOBMP)
  message(FATAL_ERROR "The installer's welcome picture needs pngtopnm and ppmtobmp "
                      "(Debian: apt-get install netpbm).")
endif()

set(VELMORA_INSTALLER_SCRIPT ${PROJECT_SOURCE_DIR}/app/windows/installer.nsi)
set(VELMORA_INSTALLER ${PROJECT_BINARY_DIR}/velmora-${PROJECT_VERSION}-win64-setup.exe)
set(VELMORA_INSTALLER_STAGE ${PROJECT_BINARY_DIR}/installer/stage)
# The uninstaller as the installer writes it, kept so its resources can be checked.
set(VELMORA_UNINSTALLER_COPY ${PROJECT_BINARY_DIR}/installer/uninstall.exe)
if(VELMORA_WINDOWS_ICON)
  set(VELMORA_INSTALLER_ICON ${VELMORA_WINDOWS_ICON})
else()
  get_target_property(VELMORA_INSTALLER_ICON velmora_icon VELMORA_ICON_FILE)
endif()

# The picture beside the welcome and finish pages, 164 x 314 pixels as NSIS's Modern UI
# lays them out: the game's icon on the room's dark wall, as a 24-bit BMP.
set(VELMORA_WIZARD_BITMAP ${PROJECT_BINARY_DIR}/installer/wizard.bmp)
set(wizardPng ${PROJECT_BINARY_DIR}/installer/wizard.png)
set(iconSvg ${PROJECT_SOURCE_DIR}/app/data/icons/hicolor/scalable/apps/velmora.svg)
add_custom_command(OUTPUT ${VELMORA_WIZARD_BITMAP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/installer
  COMMAND ${VELMORA_RSVG_CONVERT} -w 132 -h 132 --page-width 164 --page-height 314 --left 16
          --top 60 -b "#20242e" -o ${wizardPng} ${iconSvg}
  COMMAND sh -c "\"$0\" \"$1\" | \"$2\" -quiet -bpp 24 >\"$3\""
          ${VELMORA_PNGTOPNM} ${wizardPng} ${VELMORA_PPMTOBMP} ${VELMORA_WIZARD_BITMAP}
  DEPENDS ${iconSvg}
  COMMENT "Making the installer's welcome picture"
  VERBATIM)

# The install rules are in cmake_install.cmake, which a configure rewrites when they change.
add_custom_command(
  OUTPUT ${VELMORA_INSTALLER} ${VELMORA_UNINSTALLER_COPY}
  COMMAND ${CMAKE_COMMAND} -DMAKENSIS=${VELMORA_MAKENSIS} -DSCRIPT=${VELMORA_INSTALLER_SCRIPT}
          -DBUILD=${PROJECT_BINARY_DIR} -DSTAGE=${VELMORA_INSTALLER_STAGE}
          -DVERSION=${PROJECT_VERSION}
          -DOUTPUT=${VELMORA_INSTALLER} -DICON=${VELMORA_INSTALLER_ICON}
          -DWIZARD_BITMAP=${VELMORA_WIZARD_BITMAP} -DUNINSTALLER=${VELMORA_UNINSTALLER_COPY}
          -P ${CMAKE_CURRENT_LIST_DIR}/MakeInstaller.cmake
  DEPENDS velmora $<TARGET_FILE:velmora> velmora_icon ${VELMORA_INSTALLER_ICON}
          ${VELMORA_WIZARD_BITMAP} ${PROJECT_BINARY_DIR}/cmake_install.cmake
          ${VELMORA_INSTALLER_SCRIPT} ${CMAKE_CURRENT_LIST_DIR}/MakeInstaller.cmake
          ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/app/windows/README.txt
  COMMENT "Making the installer ${VELMORA_INSTALLER}"
  VERBATIM)
add_custom_target(velmora_installer ALL DEPENDS ${VELMORA_INSTALLER})

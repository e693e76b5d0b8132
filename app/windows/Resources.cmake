# The Windows program: a GUI program (SDL_main.h supplies its WinMain) with an icon, version
# information and a manifest compiled in by MinGW's windres. The icon is made at build time
# from the artwork the Linux build installs: the drawn 48 and 256 pixel PNGs, and the
# smaller and in-between sizes rendered from the SVG, which keeps them sharp.
enable_language(RC)
set_target_properties(velmora PROPERTIES WIN32_EXECUTABLE ON)

find_program(VELMORA_ICOTOOL icotool)
find_program(VELMORA_RSVG_CONVERT rsvg-convert)
if(NOT VELMORA_ICOTOOL OR NOT VELMORA_RSVG_CONVERT)
  message(FATAL_ERROR "The Windows icon needs icotool and rsvg-convert "
                      "(Debian: apt-get install icoutils librsvg2-bin).")
endif()

set(iconTheme ${PROJECT_SOURCE_DIR}/app/data/icons/hicolor)
set(iconSvg ${iconTheme}/scalable/apps/velmora.svg)
set(iconDir ${CMAKE_CURRENT_BINARY_DIR}/icon)
set(VELMORA_ICON_FILE ${CMAKE_CURRENT_BINARY_DIR}/velmora.ico)
set(iconInputs)
set(renderCommands)
foreach(side 16 24 32 48 64)
  if(side EQUAL 48)
    list(APPEND iconInputs ${iconTheme}/48x48/apps/velmora.png)
    continue()
  endif()
  list(APPEND renderCommands COMMAND ${VELMORA_RSVG_CONVERT} -w ${side} -h ${side}
                             -o ${iconDir}/velmora-${side}.png ${iconSvg})
  list(APPEND iconInputs ${iconDir}/velmora-${side}.png)
endforeach()
# NOTE: --raw keeps the 256 pixel image as PNG inside the .ico, as Windows expects for that
# size; the smaller ones become bitmaps, which every Windows version reads.
add_custom_command(OUTPUT ${VELMORA_ICON_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${iconDir}
  ${renderCommands}
  COMMAND ${VELMORA_ICOTOOL} -c -o ${VELMORA_ICON_FILE} ${iconInputs}
          --raw=${iconTheme}/256x256/apps/velmora.png
  DEPENDS ${iconSvg} ${iconTheme}/48x48/apps/velmora.png ${iconTheme}/256x256/apps/velmora.png
  COMMENT "Making velmora.ico"
  VERBATIM)
# The installer (cmake/WindowsInstaller.cmake, in another folder) carries the same icon: it
# depends on this target and reads the file's path from it.
add_custom_target(velmora_icon DEPENDS ${VELMORA_ICON_FILE})
set_target_properties(velmora_icon PROPERTIES VELMORA_ICON_FILE ${VELMORA_ICON_FILE})

# The version parts the resource's numeric fields take; a missing patch is 0.
set(VELMORA_VERSION_PATCH ${PROJECT_VERSION_PATCH})
if(VELMORA_VERSION_PATCH STREQUAL "")
  set(VELMORA_VERSION_PATCH 0)
endif()
set(VELMORA_MANIFEST_FILE ${CMAKE_CURRENT_BINARY_DIR}/velmora.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/velmora.manifest.in ${VELMORA_MANIFEST_FILE} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/velmora.rc.in ${CMAKE_CURRENT_BINARY_DIR}/velmora.rc
               @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/velmora.rc PROPERTIES
                            OBJECT_DEPENDS "${VELMORA_ICON_FILE};${VELMORA_MANIFEST_FILE}")
target_sources(velmora PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/velmora.rc)

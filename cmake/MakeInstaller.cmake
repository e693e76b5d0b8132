# Makes the Windows installer (cmake -P): stages the build tree's install rules, the ones the
# ZIP is made from, stripped like the ZIP's files; lists the staged files for
# app/windows/installer.nsi, so its install and uninstall sections name the same files; then
# runs makensis. Variables:
#   MAKENSIS, SCRIPT (the .nsi), BUILD (the build tree), STAGE (a folder to stage into),
#   VERSION (1.2.3), OUTPUT (the installer to write), ICON (an .ico, or empty for NSIS's
#   own), WIZARD_BITMAP (the welcome page's picture, or empty for NSIS's), UNINSTALLER (a
#   copy of the uninstaller to keep, or empty), EXTRA_FILES (more files to carry: an older
#   version's, in the upgrade test)
foreach(required MAKENSIS SCRIPT BUILD STAGE VERSION OUTPUT)
  if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
    message(FATAL_ERROR "MakeInstaller.cmake needs -D${required}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${STAGE}" --strip
                RESULT_VARIABLE staged OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT staged EQUAL 0)
  message(FATAL_ERROR "staging the install of ${BUILD} failed:\n${log}")
endif()
if(EXTRA_FILES)
  file(COPY ${EXTRA_FILES} DESTINATION "${STAGE}")
endif()

# The installer script copies one flat folder, the layout of the ZIP.
file(GLOB staged RELATIVE "${STAGE}" LIST_DIRECTORIES true "${STAGE}/*")
list(SORT staged)
if(NOT staged)
  message(FATAL_ERROR "nothing staged in ${STAGE}")
endif()
set(lines "")
foreach(name IN LISTS staged)
  if(IS_DIRECTORY "${STAGE}/${name}")
    message(FATAL_ERROR "${STAGE}/${name} is a folder; the installer script copies files only")
  endif()
  if(name MATCHES "[\"$]" OR name STREQUAL "uninstall.exe")
    message(FATAL_ERROR "the installer cannot carry a file named ${name}")
  endif()
  string(APPEND lines "  !insertmacro \${ACTION} \"${name}\"\n")
endforeach()
set(files "${STAGE}-files.nsh")
file(WRITE "${files}" "; The installed files, listed from ${STAGE} by MakeInstaller.cmake.\n"
                      "!macro velmoraFiles ACTION\n${lines}!macroend\n")

# Windows' version resources take four numbers.
string(REGEX MATCHALL "[0-9]+" parts "${VERSION}")
list(APPEND parts 0 0 0 0)
list(SUBLIST parts 0 4 parts)
list(JOIN parts "." version4)

set(defines -DVERSION=${VERSION} -DVERSION4=${version4} -DSTAGE=${STAGE} -DFILES=${files}
            -DOUTFILE=${OUTPUT})
if(ICON)
  list(APPEND defines -DICON=${ICON})
endif()
if(WIZARD_BITMAP)
  list(APPEND defines -DWIZARD_BITMAP=${WIZARD_BITMAP})
endif()
if(UNINSTALLER)
  file(REMOVE "${UNINSTALLER}")
  list(APPEND defines -DUNINSTALLER=${UNINSTALLER})
endif()
execute_process(COMMAND "${MAKENSIS}" -V2 -WX ${defines} "${SCRIPT}" RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "makensis failed on ${SCRIPT}")
endif()
if(UNINSTALLER AND NOT EXISTS "${UNINSTALLER}")
  message(FATAL_ERROR "makensis kept no copy of the uninstaller in ${UNINSTALLER}")
endif()

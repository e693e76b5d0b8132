# A CPack post-build script (CPACK_POST_BUILD_SCRIPTS): each member of a .deb CPack made gets
# the mode 100644 in its ar header, as dpkg-deb writes it. CPack copies the mode of the
# member's file, made with the umask of whoever runs it, so a package built under umask 077
# would differ in those bytes alone. Only the eight-byte mode fields change, in place.
cmake_minimum_required(VERSION 3.25)

set(kArMagicSize 8)    # "!<arch>\n"
set(kHeaderSize 60)    # name 16, time 12, owner 6, group 6, mode 8, size 10, "`\n"
set(kModeOffset 40)
set(kSizeOffset 48)
set(kMode "100644  ")

find_program(velmoraDd dd REQUIRED)

# fixModes(DEB): every member header's mode field of DEB set to kMode.
function(fixModes deb)
  file(SIZE "${deb}" total)
  file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/deb-member-mode" "${kMode}")
  set(offset ${kArMagicSize})
  while(offset LESS total)
    file(READ "${deb}" header OFFSET ${offset} LIMIT ${kHeaderSize})
    string(SUBSTRING "${header}" 58 2 fmag)
    if(NOT fmag STREQUAL "`\n")
      message(FATAL_ERROR "DebMemberModes: ${deb}: no ar member header at byte ${offset}")
    endif()
    string(SUBSTRING "${header}" ${kSizeOffset} 10 size)
    string(STRIP "${size}" size)
    math(EXPR modeAt "${offset} + ${kModeOffset}")
    execute_process(
      COMMAND "${velmoraDd}" "of=${deb}" bs=1 "seek=${modeAt}" conv=notrunc status=none
      INPUT_FILE "${CMAKE_CURRENT_BINARY_DIR}/deb-member-mode" COMMAND_ERROR_IS_FATAL ANY)
    # Members start on even offsets.
    math(EXPR offset "${offset} + ${kHeaderSize} + ${size} + (${size} % 2)")
  endwhile()
  file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/deb-member-mode")
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    fixModes("${package}")
  endif()
endforeach()

# Packs a folder into a ZIP whose entries are in name order, each stamped with the source's
# time (SOURCE_DATE_EPOCH) in UTC, so the same files give the same bytes whatever the file
# system lists first and wherever the clock is set. Two ways in:
#   cmake -DZIP_FOLDER=DIR -DZIP_OUTPUT=FILE -DZIP_SOURCE=SOURCE_DIR -P SortedZip.cmake
#       packs DIR's files, none of them a program, under DIR's own name into FILE, stamped
#       with SOURCE_DIR's time;
#   as a CPack post-build script (CPACK_POST_BUILD_SCRIPTS), it packs each ZIP CPack made
#       again from CPack's staging folder, since CPack adds entries in directory order.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/SourceDate.cmake)

# sortedZip(PARENT FOLDER OUTPUT EPOCH): FOLDER (a folder inside PARENT) packed into OUTPUT.
function(sortedZip parent folder output epoch)
  file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE "${parent}" "${parent}/${folder}/*")
  list(SORT entries)
  if(NOT entries)
    message(FATAL_ERROR "SortedZip: nothing to pack in ${parent}/${folder}")
  endif()
  set(epochEnv "")
  if(NOT epoch STREQUAL "")
    set(epochEnv "SOURCE_DATE_EPOCH=${epoch}")
  endif()
  file(REMOVE "${output}")
  # NOTE: a ZIP entry's DOS time is local time: UTC, or the time zone would change the bytes.
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC ${epochEnv}
            "${CMAKE_COMMAND}" -E tar cf "${output}" --format=zip -- ${entries}
    WORKING_DIRECTORY "${parent}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

if(DEFINED ZIP_FOLDER)
  get_filename_component(parent "${ZIP_FOLDER}" DIRECTORY)
  get_filename_component(folder "${ZIP_FOLDER}" NAME)
  # The folder holds copies, made with the builder's umask, and no program: rw-r--r-- each.
  file(GLOB_RECURSE copies LIST_DIRECTORIES false "${ZIP_FOLDER}/*")
  foreach(copy IN LISTS copies)
    file(CHMOD "${copy}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
  velmoraSourceDateEpoch("${ZIP_SOURCE}" epoch)
  sortedZip("${parent}" "${folder}" "${ZIP_OUTPUT}" "${epoch}")
elseif(DEFINED CPACK_PACKAGE_FILES)
  foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "\\.zip$")
      sortedZip("${CPACK_TOPLEVEL_DIRECTORY}" "${CPACK_PACKAGE_FILE_NAME}" "${package}"
                "$ENV{SOURCE_DATE_EPOCH}")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "SortedZip: give ZIP_FOLDER, ZIP_OUTPUT and ZIP_SOURCE, or run it from CPack")
endif()

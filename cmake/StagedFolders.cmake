# A CPack pre-build script (CPACK_PRE_BUILD_SCRIPTS): every folder CPack staged gets rwxr-xr-x
# before it is packed. The install rules give files and the folders they make fixed rights,
# but the folders above them are made with the umask of whoever runs CPack, and a package
# built under umask 077 would otherwise carry /usr and /usr/share that nobody else can read.
cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
  message(FATAL_ERROR "StagedFolders: no staging folder '${CPACK_TEMPORARY_DIRECTORY}'")
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()

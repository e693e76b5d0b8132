# What the version and release date of the top CMakeLists.txt give the rest of the build:
# the date in the Debian changelog's form, the Debian revision of the package, the source's
# time for packing, compiler options that keep the checkout's path out of the binaries, and
# the web page's README with the version in it.

# Paths of this checkout stay out of what the compilers record (__FILE__, debug
# information), so two checkouts in other folders build the same bytes. The build tree often
# lies inside the source tree: it comes last, since the last map that matches wins.
if(CMAKE_C_COMPILER_ID MATCHES "GNU|Clang" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
                      "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/ReleaseDate.cmake)
velmoraRfc2822Date(${VELMORA_RELEASE_DATE} VELMORA_RELEASE_DATE_RFC2822)

# The Debian revision: 1~debN on Debian N, so the package built for an older release sorts
# below a newer release's and a dist-upgrade replaces it; plain 1 elsewhere.
set(velmoraRevision 1)
if(EXISTS /etc/os-release AND NOT WIN32 AND NOT EMSCRIPTEN)
  file(STRINGS /etc/os-release osId REGEX "^ID=")
  file(STRINGS /etc/os-release osVersionId REGEX "^VERSION_ID=")
  string(REGEX REPLACE "^VERSION_ID=\"?([0-9]+)\"?$" "\\1" osVersionId "${osVersionId}")
  if(osId STREQUAL "ID=debian" AND osVersionId MATCHES "^[0-9]+$")
    set(velmoraRevision "1~deb${osVersionId}")
  endif()
endif()
set(VELMORA_DEBIAN_REVISION "${velmoraRevision}" CACHE STRING
    "Debian revision of the package: its version is PROJECT_VERSION-REVISION")

# The web page's README names the version; configured in every tree, so the version test
# sees it natively as well.
configure_file(${PROJECT_SOURCE_DIR}/web/README.txt ${PROJECT_BINARY_DIR}/web/README.txt @ONLY)

# The layers held by the build: sim at the bottom, text on it, render on that, app on top.
# Each library exports an include root that holds only its own folder, so a source sees
# the headers of its own layer and of the libraries it links, and an include from a layer
# above fails to compile. Warnings come from one interface target linked by every target.

add_library(velmora_warnings INTERFACE)
target_compile_options(velmora_warnings INTERFACE -Wall -Wextra)

# velmora_layer(TARGET FOLDER): TARGET is a library of FOLDER; it gets an include root
# in the build tree with FOLDER alone in it (a link to the source folder) and the warnings.
# A header-only (INTERFACE) library hands the root to what links it and compiles nothing.
function(velmora_layer target folder)
  set(root ${PROJECT_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${root}>)
    return()
  endif()
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
  target_link_libraries(${target} PRIVATE velmora_warnings)
endfunction()

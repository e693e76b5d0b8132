# Checks what the sources of each layer include and call, under ROOT:
#   cmake -DROOT=DIR -P check_layers.cmake
# sim/ includes only standard headers and sim/; text/ adds text/ and the one GL header;
# render/ adds render/, and SDL only in frame.cpp, where the window size is asked for and the
# picture swapped; app/ includes anything but makes no GL call, and only its web entry point
# (web_main.cpp) includes the GL 1.x layer, to make its context. Headers never include GL,
# and a source that makes no GL call includes no GL header. The GL 1.x layer of the web build,
# web/gl1/, includes only standard headers, OpenGL ES 2.0's (GLES2/) and its own (gl1/); its
# shadow SDL3/SDL_opengl.h includes the layer's header alone, and the drawers see the layer
# only through that shadow header, never by its own name. Only the web build and the layer's
# native tests and benchmark use it. Prints one line per problem and "layer check: N
# problems"; fails when N is not 0.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=DIR -P check_layers.cmake")
endif()

set(kGlHeader "SDL3/SDL_opengl.h")
set(layersSim sim)
set(layersText sim text)
set(layersRender sim text render)
set(layersApp sim text render app)
set(problems 0)

function(report file message)
  file(RELATIVE_PATH relative ${ROOT} ${file})
  message("${relative}: ${message}")
  math(EXPR count "${problems} + 1")
  set(problems ${count} PARENT_SCOPE)
endfunction()

foreach(layer sim text render app)
  string(SUBSTRING ${layer} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${layer} 1 -1 rest)
  set(below ${layers${first}${rest}})
  file(GLOB sources ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME)
    file(READ ${source} text)
    string(REGEX MATCH "[^A-Za-z0-9_]gl[A-Z][A-Za-z0-9]*[ \t]*\\(" glCall "${text}")
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
      string(REGEX MATCH "include[ \t]*([<\"])([^>\"]+)" found "${line}")
      set(bracket ${CMAKE_MATCH_1})
      set(header ${CMAKE_MATCH_2})
      if(NOT found)
        report(${source} "unreadable include: ${line}")
      elseif(header MATCHES "^gl1/" AND (layer STREQUAL "text" OR layer STREQUAL "render"))
        report(${source} "includes ${header}: the drawers see the GL 1.x layer only as <${kGlHeader}>")
      elseif(header MATCHES "^gl1/" AND layer STREQUAL "app")
        if(NOT name STREQUAL "web_main.cpp")
          report(${source} "includes ${header}: only web_main.cpp makes the GL 1.x layer's context")
        endif()
      elseif(bracket STREQUAL "\"")
        string(REGEX MATCH "^[a-z]+/" prefix "${header}")
        string(REGEX REPLACE "/$" "" prefix "${prefix}")
        if(NOT prefix OR NOT prefix IN_LIST below)
          report(${source} "includes \"${header}\", above or outside the ${layer} layer")
        endif()
      elseif(header MATCHES "^[a-z_0-9]+$")
        # A standard library header: every layer may include it.
      elseif(layer STREQUAL "app")
        # The application reaches SDL and the platform as it needs.
      elseif(header STREQUAL kGlHeader AND NOT layer STREQUAL "sim")
        if(name MATCHES "\\.h$")
          report(${source} "a header includes <${header}>: GL stays inside the drawing sources")
        elseif(NOT glCall)
          report(${source} "includes <${header}> but makes no GL call")
        endif()
      elseif(header STREQUAL "SDL3/SDL.h" AND layer STREQUAL "render" AND name STREQUAL "frame.cpp")
        # The window size query and the swap of the frame.
      else()
        report(${source} "includes <${header}>, which the ${layer} layer may not")
      endif()
    endforeach()
    if(layer STREQUAL "app" AND glCall)
      string(REGEX REPLACE "^[^g]|[ \t]*\\($" "" glCall "${glCall}")
      report(${source} "calls ${glCall}: GL belongs to render/ and text/")
    endif()
  endforeach()
endforeach()

# The GL 1.x layer, and its shadow of the one GL header.
file(GLOB gl1Sources ${ROOT}/web/gl1/*.h ${ROOT}/web/gl1/*.cpp)
foreach(source ${gl1Sources})
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${includes})
    string(REGEX MATCH "include[ \t]*[<\"]([^>\"]+)" found "${line}")
    set(header ${CMAKE_MATCH_1})
    if(NOT found)
      report(${source} "unreadable include: ${line}")
    elseif(NOT header MATCHES "^[a-z_0-9]+$" AND NOT header MATCHES "^GLES2/"
           AND NOT header MATCHES "^gl1/")
      report(${source} "includes ${header}: the GL 1.x layer stands on ES 2.0 and itself alone")
    endif()
  endforeach()
endforeach()
file(GLOB gl1Shadows ${ROOT}/web/gl1/shadow/SDL3/*.h)
foreach(source ${gl1Shadows})
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${includes})
    if(NOT line MATCHES "include[ \t]*[<\"]gl1/gl1\\.h[>\"]")
      report(${source} "${line}: the shadow header includes the layer's header alone")
    endif()
  endforeach()
endforeach()

if(problems EQUAL 1)
  message("layer check: 1 problem")
else()
  message("layer check: ${problems} problems")
endif()
if(NOT problems EQUAL 0)
  message(FATAL_ERROR "forbidden includes or calls")
endif()

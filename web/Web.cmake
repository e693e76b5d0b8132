# The browser build, configured through emcmake (the web preset; scripts/web.sh does it all):
# SDL3's static library built for Emscripten, the GL 1.x layer over WebGL 1 in place of
# OpenGL, the game as velmora.js and velmora.wasm beside our own page, the frame benchmark
# page, and the ZIP to host: build-web/velmora-VERSION-web.zip.
find_package(SDL3 3.2 CONFIG COMPONENTS SDL3-static)
if(NOT SDL3_FOUND)
  message(FATAL_ERROR
    "The web build needs SDL3 built for Emscripten. scripts/web.sh builds it and passes\n"
    "  -DSDL3_DIR=PREFIX/lib/cmake/SDL3\n"
    "(under emcmake CMAKE_PREFIX_PATH is not searched, so name the folder itself).")
endif()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
# WebGL 1 only, no emscripten GL emulation: the layer speaks ES 2.0 itself. The page is ours,
# so the module needs no shell, and the game's few allocations may grow the heap. The page's
# buttons call into the game through ccall. No eval or new Function in the generated code,
# so the page runs under a policy that allows none.
set(VELMORA_WEB_LINK_OPTIONS
  -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sEXPORTED_RUNTIME_METHODS=ccall
  -sDYNAMIC_EXECUTION=0)

add_subdirectory(gl1)
add_subdirectory(sim)
add_subdirectory(text)
add_subdirectory(render)
add_subdirectory(app)
velmora_draw_through_gl1(velmora_render)
velmora_draw_through_gl1(velmora_text)

# The game's .js glue minified by emscripten's closure pass (175 KB to 65 KB), with Closure
# Compiler from npm (package.json; Debian's is too old for emscripten). The page reads the
# module's properties quoted, which the pass keeps.
option(VELMORA_WEB_CLOSURE "Minify the game's .js glue with Closure Compiler" ON)
if(VELMORA_WEB_CLOSURE)
  find_program(VELMORA_CLOSURE_COMPILER google-closure-compiler
               PATHS ${PROJECT_SOURCE_DIR}/node_modules/.bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT VELMORA_CLOSURE_COMPILER)
    message(FATAL_ERROR
      "No Closure Compiler in node_modules/.bin: run `npm ci` in the source tree (scripts/web.sh\n"
      "does), or configure with -DVELMORA_WEB_CLOSURE=OFF for an unminified velmora.js.")
  endif()
  target_link_options(velmora PRIVATE --closure 1)
  # emcc takes the compiler from its environment.
  set_target_properties(velmora PROPERTIES CXX_LINKER_LAUNCHER
    "${CMAKE_COMMAND};-E;env;EM_CLOSURE_COMPILER=${VELMORA_CLOSURE_COMPILER}")
endif()

# The web frame benchmark: the benchmark's states drawn through the same renderer.
add_executable(velmora_web_bench ${PROJECT_SOURCE_DIR}/bench/web_frame_bench.cpp)
target_include_directories(velmora_web_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(velmora_web_bench PRIVATE velmora_shell velmora_render velmora_gl1
                                                velmora_warnings)
target_link_options(velmora_web_bench PRIVATE ${VELMORA_WEB_LINK_OPTIONS})

# The page and what it shows beside the game; copied again whenever one changes.
set(velmoraPage index.html page.css manifest.webmanifest)
foreach(file IN LISTS velmoraPage ITEMS bench.html)
  configure_file(${PROJECT_SOURCE_DIR}/web/${file} ${PROJECT_BINARY_DIR} COPYONLY)
endforeach()
set(velmoraFavicon ${PROJECT_SOURCE_DIR}/app/data/icons/hicolor/48x48/apps/velmora.png)
configure_file(${velmoraFavicon} ${PROJECT_BINARY_DIR}/favicon.png COPYONLY)
list(TRANSFORM velmoraPage PREPEND ${PROJECT_BINARY_DIR}/ OUTPUT_VARIABLE velmoraPagePaths)

# The installable app's icons, drawn from the game's icon artwork by the native icon drawer
# (tests/icon), which scripts/web.sh builds first: the web tree cannot run what it builds.
set(VELMORA_WEB_ICON_DRAWER "" CACHE FILEPATH
    "The native velmora_draw_icons, which draws the web app's icons (scripts/web.sh sets it)")
if(NOT EXISTS "${VELMORA_WEB_ICON_DRAWER}")
  message(FATAL_ERROR
    "The web build draws its app icons with the native icon drawer: build it with\n"
    "  cmake -S . -B build -DVELMORA_BUILD_TESTS=ON && cmake --build build --target velmora_draw_icons\n"
    "and pass -DVELMORA_WEB_ICON_DRAWER=build/velmora_draw_icons (scripts/web.sh does).")
endif()
set(velmoraIcons icon-192.png icon-512.png icon-maskable-512.png)
list(TRANSFORM velmoraIcons PREPEND ${PROJECT_BINARY_DIR}/ OUTPUT_VARIABLE velmoraIconPaths)
add_custom_command(
  OUTPUT ${velmoraIconPaths}
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEO_DRIVER=offscreen
          ${VELMORA_WEB_ICON_DRAWER} --web ${PROJECT_BINARY_DIR}
  DEPENDS ${VELMORA_WEB_ICON_DRAWER}
  COMMENT "Drawing the web app's icons"
  VERBATIM)

# The scripts the build writes: page.js with velmora.wasm's size, and the service worker
# with every file's size and the hash of them all, so each build's worker is its own.
set(velmoraWritten ${PROJECT_BINARY_DIR}/page.js ${PROJECT_BINARY_DIR}/service-worker.js)
add_custom_command(
  OUTPUT ${velmoraWritten}
  COMMAND ${CMAKE_COMMAND} -DPAGE_SOURCE=${PROJECT_SOURCE_DIR}/web -DPAGE_FOLDER=${PROJECT_BINARY_DIR}
          -P ${PROJECT_SOURCE_DIR}/web/PageFiles.cmake
  DEPENDS velmora ${PROJECT_SOURCE_DIR}/web/PageFiles.cmake ${PROJECT_SOURCE_DIR}/web/page.js.in
          ${PROJECT_SOURCE_DIR}/web/service-worker.js.in ${velmoraIconPaths}
          ${PROJECT_BINARY_DIR}/favicon.png ${velmoraPagePaths}
  COMMENT "Writing page.js and service-worker.js"
  VERBATIM)

# The ZIP to host: one folder with the page, its scripts, the game's two files, the icons,
# the licence and a short README that names the version, its entries in name order with the
# source's time.
set(velmoraZipName velmora-${PROJECT_VERSION}-web)
set(velmoraZipDir ${PROJECT_BINARY_DIR}/zip/${velmoraZipName})
set(velmoraZipFiles ${velmoraPage} ${velmoraIcons} favicon.png page.js service-worker.js
    velmora.js velmora.wasm)
list(TRANSFORM velmoraZipFiles PREPEND ${PROJECT_BINARY_DIR}/)
# NOTE: velmora.wasm is written by the link of velmora.js, which CMake knows as the target's
# output; named as a dependency of its own it would have no rule in a fresh tree.
set(velmoraZipInputs ${velmoraZipFiles})
list(REMOVE_ITEM velmoraZipInputs ${PROJECT_BINARY_DIR}/velmora.wasm)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/${velmoraZipName}.zip
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${velmoraZipDir}
  COMMAND ${CMAKE_COMMAND} -E copy ${velmoraZipFiles} ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_BINARY_DIR}/web/README.txt ${velmoraZipDir}
  COMMAND ${CMAKE_COMMAND} -DZIP_FOLDER=${velmoraZipDir}
          -DZIP_OUTPUT=${PROJECT_BINARY_DIR}/${velmoraZipName}.zip
          -DZIP_SOURCE=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/SortedZip.cmake
  DEPENDS velmora ${velmoraZipInputs} ${PROJECT_BINARY_DIR}/web/README.txt
          ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/cmake/SortedZip.cmake
  COMMENT "Packing ${velmoraZipName}.zip"
  VERBATIM)
add_custom_target(velmora_web_page ALL DEPENDS ${velmoraWritten})
add_custom_target(velmora_web_zip ALL DEPENDS ${PROJECT_BINARY_DIR}/${velmoraZipName}.zip)

# The browser tests, in this tree's CTest (`ctest --preset web`).
enable_testing()
add_subdirectory(web/tests)

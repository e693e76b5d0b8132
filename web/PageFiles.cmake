# Writes the page's two build-made scripts into a folder that holds the page's other files:
#   cmake -DPAGE_SOURCE=WEB_DIR -DPAGE_FOLDER=DIR -P PageFiles.cmake
# page.js from page.js.in with velmora.wasm's unpacked size, which the loading count counts
# to whatever the host's compression; then service-worker.js from service-worker.js.in with
# every file of the page, its size, and a hash of them all, which names the build's cache.
cmake_minimum_required(VERSION 3.25)

# The files the worker keeps, page.js among them: its own hash goes into the build's.
set(kPageFiles favicon.png icon-192.png icon-512.png icon-maskable-512.png index.html
    manifest.webmanifest page.css page.js velmora.js velmora.wasm)

file(SIZE "${PAGE_FOLDER}/velmora.wasm" VELMORA_WASM_BYTES)
configure_file("${PAGE_SOURCE}/page.js.in" "${PAGE_FOLDER}/page.js" @ONLY)

set(hashed "")
set(VELMORA_PAGE_FILES "")
foreach(name IN LISTS kPageFiles)
  file(SIZE "${PAGE_FOLDER}/${name}" bytes)
  file(SHA256 "${PAGE_FOLDER}/${name}" sum)
  string(APPEND hashed "${name} ${sum}\n")
  string(APPEND VELMORA_PAGE_FILES "  ['${name}', ${bytes}],\n")
endforeach()
string(SHA256 VELMORA_BUILD "${hashed}")
string(SUBSTRING "${VELMORA_BUILD}" 0 16 VELMORA_BUILD)
configure_file("${PAGE_SOURCE}/service-worker.js.in" "${PAGE_FOLDER}/service-worker.js" @ONLY)

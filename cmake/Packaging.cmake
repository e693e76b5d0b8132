# Packages made with CPack from the install rules.

# Windows: one ZIP with a flat folder holding the game, SDL3.dll, the licence and a short
# README; the C and C++ runtimes are linked in, so nothing else is needed beside them.
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/app/windows/README.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME velmora)
  set(CPACK_PACKAGE_VENDOR "The Velmora authors")
  set(VELMORA_ZIP_NAME velmora-${PROJECT_VERSION}-win64)  # CPack changes its own variable
  set(CPACK_PACKAGE_FILE_NAME ${VELMORA_ZIP_NAME})
  set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
  include(CPack)
endif()

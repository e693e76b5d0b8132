# Runs at install time: writes the desktop entry with the installed program's absolute
# path, which is known only once the prefix is (cmake --install --prefix, or a package's
# /usr). Expects VELMORA_DESKTOP_TEMPLATE, VELMORA_DESKTOP_STAGED, VELMORA_INSTALL_BINDIR and
# VELMORA_DATADIR from the install code before it.

# An absolute GNUInstallDirs folder stands as it is; a relative one is under the prefix.
function(velmoraInstalledDir dir out)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    cmake_path(SET full NORMALIZE "${CMAKE_INSTALL_PREFIX}/${dir}")
    set(${out} "${full}" PARENT_SCOPE)
  endif()
endfunction()

velmoraInstalledDir("${VELMORA_INSTALL_BINDIR}" bindir)
velmoraInstalledDir("${VELMORA_DATADIR}" datadir)
set(program "${bindir}/velmora")

# Key-file strings escape backslashes. Exec is also a command line: a path with a
# character that line reserves goes in double quotes, inside which \ " ` $ take a
# backslash; a literal % is doubled in either case.
string(REPLACE "\\" "\\\\" VELMORA_DESKTOP_TRYEXEC "${program}")
set(exec "${program}")
string(REPLACE "%" "%%" exec "${exec}")
if(exec MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
  string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" VELMORA_DESKTOP_EXEC "${exec}")

configure_file("${VELMORA_DESKTOP_TEMPLATE}" "${VELMORA_DESKTOP_STAGED}" @ONLY)
file(INSTALL "${VELMORA_DESKTOP_STAGED}" DESTINATION "${datadir}/applications")

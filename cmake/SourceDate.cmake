# The time of the source being built, in seconds since 1970: SOURCE_DATE_EPOCH when the
# caller sets it, else the commit's time, from the file `git archive` fills in or from git
# itself. Archives and packages stamp their entries with it, so one commit gives one set of
# bytes whenever and wherever it is built. Read at build and packing time, not at configure
# time, so a tree configured at an older commit still stamps the current one.

# velmoraSourceDateEpoch(SOURCE_DIR OUT): OUT is the time, or empty when none is known.
function(velmoraSourceDateEpoch sourceDir out)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(epoch STREQUAL "")
    # NOTE: in a git checkout this file holds git's placeholder; only an archive has a time.
    file(READ "${sourceDir}/cmake/source-date-epoch" stamped)
    string(STRIP "${stamped}" stamped)
    if(stamped MATCHES "^[0-9]+$")
      set(epoch "${stamped}")
    else()
      find_program(velmoraGit git)
      if(velmoraGit)
        execute_process(COMMAND "${velmoraGit}" -C "${sourceDir}" log -1 --format=%ct
                        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                        RESULT_VARIABLE status ERROR_QUIET)
        if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
          set(epoch "")
        endif()
      endif()
    endif()
  endif()
  set(${out} "${epoch}" PARENT_SCOPE)
endfunction()

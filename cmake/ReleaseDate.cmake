# The release date in the form the Debian changelog writes it; usable from scripts too.

# velmoraRfc2822Date(YYYY-MM-DD OUT): noon UTC of that day as the Debian changelog writes it,
# "Sun, 20 Dec 2026 12:00:00 +0000".
function(velmoraRfc2822Date date out)
  if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "release date '${date}' is not YYYY-MM-DD")
  endif()
  set(year ${CMAKE_MATCH_1})
  set(paddedDay ${CMAKE_MATCH_3})
  math(EXPR month "1${CMAKE_MATCH_2} - 100")
  math(EXPR day "1${CMAKE_MATCH_3} - 100")
  # Sakamoto's weekday: 0 is Sunday.
  set(monthOffsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR monthIndex "${month} - 1")
  list(GET monthOffsets ${monthIndex} offset)
  set(shiftedYear ${year})
  if(month LESS 3)
    math(EXPR shiftedYear "${year} - 1")
  endif()
  math(EXPR weekday "(${shiftedYear} + ${shiftedYear} / 4 - ${shiftedYear} / 100 + ${shiftedYear} / 400 + ${offset} + ${day}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekdayName)
  list(GET months ${monthIndex} monthName)
  set(${out} "${weekdayName}, ${paddedDay} ${monthName} ${year} 12:00:00 +0000" PARENT_SCOPE)
endfunction()

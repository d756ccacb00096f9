cmake_minimum_required(VERSION 3.25)
# man formats the page with every groff warning on: any warning fails. Then
# the page must state what a user needs: the exit statuses, the environment,
# the report's name and format.
find_program(MAN man)
if(NOT MAN)
  message(FATAL_ERROR "man is not installed (scripts/setup installs man-db and groff-base)")
endif()
foreach(width IN ITEMS 80 1000)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=${width} LC_ALL=C.UTF-8 ${MAN} --warnings -l ${PAGE}
    RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "" OR text STREQUAL "")
    message(FATAL_ERROR "man --warnings -l ${PAGE}, ${width} columns: status ${result}\n${warnings}")
  endif()
endforeach()

# The text as read, so wide that nothing is hyphenated, its lines joined.
string(REGEX REPLACE "[ \n]+" " " text "${text}")
set(missing "")
foreach(needed IN ITEMS
    "EXIT STATUS" "ENVIRONMENT" "FILES" " 0 A normal run" " 1 No terminal" " 2 An unknown option"
    " 255 Ctrl-C" "128+n" "TERM" "SMIAPP_COLOR" "COLORTERM" "ESCDELAY" "TMPDIR"
    "first eight characters of the board's name" "48 lines in code page 437, each ending in CR LF"
    "-h, --help" "--version" "--print-report FILE" "iconv -f CP437 -t UTF-8 My_BBS.APP | tr -d '\\r'" "TERM=linux"
    "TYPING" "A typed 0 stays 0" "Keys refused in one burst beep once"
    "kept for the next screen, as the PC's keyboard buffer keeps it")
  string(FIND "${text}" "${needed}" at)
  if(at EQUAL -1)
    list(APPEND missing "${needed}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "the manual page does not say: ${missing}\n${text}")
endif()
message(STATUS "smiapp.1 reads without warnings and says what it must")

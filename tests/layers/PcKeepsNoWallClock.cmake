cmake_minimum_required(VERSION 3.25)
# The PC runs on virtual time alone: keeping it in step with a wall clock is
# the live hosts' business (host/common), so no clock header is seen in pc/.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/pc/*.cpp ${SOURCE_DIR}/pc/*.h)
set(offenders "")
foreach(source IN LISTS sources)
  file(STRINGS ${SOURCE_DIR}/${source} hits
    REGEX "^[ \t]*#[ \t]*include[ \t]*<(chrono|ctime|time\\.h|sys/time\\.h)>")
  if(hits)
    list(APPEND offenders ${source})
  endif()
endforeach()
if(offenders)
  message(FATAL_ERROR "These files of the PC include a clock: ${offenders}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files of the PC, none with a clock")

cmake_minimum_required(VERSION 3.25)
# The PC is the PC alone: no POSIX or signal header, no wall clock. What
# needs them belongs to a host (host/loop, host/text and host/posix for what live hosts share).
# PC_DIR is the folder to look through (pc/, or the control's).

file(GLOB_RECURSE sources RELATIVE ${PC_DIR} ${PC_DIR}/*.cpp ${PC_DIR}/*.h)
set(headers "unistd|fcntl|signal|poll|termios|dirent|pthread|sched|spawn|dlfcn|pwd|grp|time|utime")
set(pattern "^[ \t]*#[ \t]*include[ \t]*<((${headers})\\.h|sys/[^>]*|csignal|chrono|ctime)>")
set(offenders "")
foreach(source IN LISTS sources)
  file(STRINGS ${PC_DIR}/${source} hits REGEX "${pattern}")
  foreach(hit IN LISTS hits)
    string(STRIP "${hit}" hit)
    list(APPEND offenders "${source}: ${hit}")
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " listed)
  message(FATAL_ERROR "The PC includes host headers:\n  ${listed}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files of the PC, no POSIX, signal or wall-clock header among them")

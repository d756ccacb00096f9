cmake_minimum_required(VERSION 3.25)
# Inside the program only the console services reach the machine itself;
# everything else goes through the ports, the interrupt flag and the BIOS.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/screen/*.cpp ${SOURCE_DIR}/screen/*.h
  ${SOURCE_DIR}/fields/*.cpp ${SOURCE_DIR}/fields/*.h ${SOURCE_DIR}/palette/*.cpp ${SOURCE_DIR}/palette/*.h
  ${SOURCE_DIR}/content/*.cpp ${SOURCE_DIR}/content/*.h)
set(allowed screen/Console.cpp app/Main.cpp app/WebMain.cpp)
set(offenders "")
foreach(source IN LISTS sources)
  file(STRINGS ${SOURCE_DIR}/${source} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]pc/Machine\\.h[\">]")
  if(hits AND NOT source IN_LIST allowed)
    list(APPEND offenders ${source})
  endif()
endforeach()
if(offenders)
  message(FATAL_ERROR "These program files include pc/Machine.h: ${offenders}")
endif()
list(LENGTH sources count)
message(STATUS "${count} program files, none but the console services sees the machine")

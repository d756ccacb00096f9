cmake_minimum_required(VERSION 3.25)
# A build as on a machine without SDL2: it warns that the window is left out,
# builds the program, and the program refuses --window in one line.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DBUILD_TESTING=OFF
  RESULT_VARIABLE configured OUTPUT_VARIABLE output ERROR_VARIABLE warnings)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configure failed:\n${output}${warnings}")
endif()
if(NOT warnings MATCHES "SDL2[^\n]*missing")
  message(FATAL_ERROR "no warning that the window is left out:\n${warnings}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target smiapp --parallel
  RESULT_VARIABLE built OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "build failed:\n${output}${errors}")
endif()
execute_process(COMMAND ${BUILD_DIR}/smiapp --window
  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE complaint)
if(NOT status EQUAL 2 OR NOT said STREQUAL "" OR NOT complaint MATCHES "^smiapp: [^\n]*without its window[^\n]*\n$")
  message(FATAL_ERROR "smiapp --window without a window: status ${status}, stdout '${said}', stderr '${complaint}'")
endif()
message(STATUS "built without SDL2; --window says: ${complaint}")

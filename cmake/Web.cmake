# The WebAssembly build with Debian's emscripten: the program as a web page.
# Debian's emscripten works only from its own prebuilt cache (it is frozen and
# has no ports, which would download), so nothing here may point it elsewhere.
if(DEFINED ENV{EM_CACHE})
  message(FATAL_ERROR "EM_CACHE is set to '$ENV{EM_CACHE}'; Debian's emscripten builds only from its own "
                      "prebuilt cache. Unset EM_CACHE and configure again.")
endif()

# The program's halt is a C++ exception: without these, emscripten turns every
# throw into an uncaught error and ignores the catch. They are emscripten's
# exceptions, in which every call that may throw, made where something must be
# unwound, goes through JavaScript: the bus never throws (pc/Ports.h), so a
# busy-wait makes no such call. WebAssembly's own exceptions (-fwasm-exceptions)
# would cost nothing, but this emscripten's Asyncify (binaryen 108) aborts on
# their try blocks, and the program needs Asyncify to sleep.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# emcc's JavaScript optimizer, run at link time, needs Debian's acorn, which a
# node that is not Debian's does not look for.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# How every program of this build is linked, the page and the benchmarks alike:
# the program blocks, and Asyncify lets it sleep in the browser from deep inside.
function(smiapp_web_program target)
  target_link_options(${target} PRIVATE
    -sASYNCIFY
    # The unwound call stack of a sleep is kept here; the default 4 KiB holds
    # only about 90 frames.
    -sASYNCIFY_STACK_SIZE=65536
    -sALLOW_MEMORY_GROWTH)
endfunction()

# How a page is linked: <name>.js and <name>.wasm in `directory`, where the
# rest of the page goes beside them (host/web/CMakeLists.txt), all relative
# to each other, for any static web server.
# `exports` are the program's functions that the page may call.
function(smiapp_web_page_files target directory exports)
  target_link_libraries(${target} PRIVATE program host_web host_posix host_loop pc)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME smiapp RUNTIME_OUTPUT_DIRECTORY ${directory})
  smiapp_web_program(${target})
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web
    -sMODULARIZE -sEXPORT_NAME=createSmiapp
    "-sEXPORTED_FUNCTIONS=${exports}"
    "-sEXPORTED_RUNTIME_METHODS=FS,stackSave,stackRestore,allocateUTF8OnStack")
endfunction()

# The page, at the top of the build tree; and, in test-page/ and only when
# asked for (scripts/test-web), the browser test's build of it, whose host
# also tells the test each frame and the virtual time (tools/PageTestHost.h).
# The targets <target>_page and <target>_test_page make the whole page.
function(smiapp_web_page target main_source)
  # What the page calls; see host/web/WebHost.h.
  add_executable(${target} ${main_source})
  smiapp_web_page_files(${target} ${PROJECT_BINARY_DIR} "_main,_smiapp_keydown,_smiapp_is_ctrl_c")
  smiapp_web_page_around(${target} ${target}_page ${PROJECT_BINARY_DIR} ALL)
  # cmake --install: the page's files, all there is to serve (the package's share/smiapp/web).
  install(FILES ${PROJECT_BINARY_DIR}/index.html ${PROJECT_BINARY_DIR}/smiapp.js ${PROJECT_BINARY_DIR}/smiapp.wasm
    ${PROJECT_BINARY_DIR}/manifest.webmanifest ${PROJECT_BINARY_DIR}/icon.svg ${PROJECT_BINARY_DIR}/icon.png
    ${PROJECT_BINARY_DIR}/service-worker.js
    DESTINATION share/smiapp/web)

  add_executable(${target}_test EXCLUDE_FROM_ALL ${main_source})
  target_compile_definitions(${target}_test PRIVATE SMIAPP_PAGE_TEST=1)
  target_link_libraries(${target}_test PRIVATE page_test_host)
  smiapp_web_page_files(${target}_test ${PROJECT_BINARY_DIR}/test-page "_main,_smiapp_keydown,_smiapp_is_ctrl_c,_smiapp_now_ms")
  smiapp_web_page_around(${target}_test ${target}_test_page ${PROJECT_BINARY_DIR}/test-page)
endfunction()

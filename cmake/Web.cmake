# The WebAssembly build with Debian's emscripten: the program as a web page.
# Debian's emscripten works only from its own prebuilt cache (it is frozen and
# has no ports, which would download), so nothing here may point it elsewhere.
if(DEFINED ENV{EM_CACHE})
  message(FATAL_ERROR "EM_CACHE is set to '$ENV{EM_CACHE}'; Debian's emscripten builds only from its own "
                      "prebuilt cache. Unset EM_CACHE and configure again.")
endif()

# The program's halt is a C++ exception: without these, emscripten turns every
# throw into an uncaught error and ignores the catch.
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

# The page: <name>.js and <name>.wasm next to index.html, at the top of the
# build tree, all relative to each other, for any static web server.
function(smiapp_web_page target main_source)
  add_executable(${target} ${main_source})
  target_link_libraries(${target} PRIVATE program host_web host_common pc)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME smiapp RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  smiapp_web_program(${target})
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web
    -sMODULARIZE -sEXPORT_NAME=createSmiapp
    # What the page calls; see host/web/WebHost.h.
    "-sEXPORTED_FUNCTIONS=_main,_smiapp_keydown,_smiapp_now_ms"
    "-sEXPORTED_RUNTIME_METHODS=FS,stackSave,stackRestore,allocateUTF8OnStack")
  configure_file(${PROJECT_SOURCE_DIR}/host/web/index.html ${PROJECT_BINARY_DIR}/index.html COPYONLY)
endfunction()

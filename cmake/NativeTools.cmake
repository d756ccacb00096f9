# In a cross build the tools that run at build time (the logo encoder, the font
# reader) are built for this machine instead: a native build of the same tree,
# made for them alone, whose programs stand in for the targets of those names.
include(ExternalProject)

set(SMIAPP_NATIVE_TOOLS_DIR ${PROJECT_BINARY_DIR}/native-tools)
set(native_tools crunch_logo=tools make_console_font=host/pixels)

set(tool_targets "")
set(tool_files "")
foreach(entry IN LISTS native_tools)
  string(REPLACE "=" ";" entry "${entry}")
  list(GET entry 0 tool)
  list(GET entry 1 folder)
  list(APPEND tool_targets ${tool})
  list(APPEND tool_files ${SMIAPP_NATIVE_TOOLS_DIR}/${folder}/${tool})
endforeach()

if(CMAKE_GENERATOR MATCHES "Makefiles")
  set(build_tools $(MAKE) ${tool_targets})  # in the job server of the build around it
else()
  set(build_tools ${CMAKE_COMMAND} --build . --target ${tool_targets})
endif()

ExternalProject_Add(native_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${SMIAPP_NATIVE_TOOLS_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DSMIAPP_BENCHMARKS=OFF
  BUILD_COMMAND ${build_tools}
  BUILD_ALWAYS ON  # its own build knows what changed
  BUILD_BYPRODUCTS ${tool_files}
  INSTALL_COMMAND "")

foreach(tool file IN ZIP_LISTS tool_targets tool_files)
  add_executable(${tool} IMPORTED GLOBAL)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${file})
  add_dependencies(${tool} native_tools)
endforeach()

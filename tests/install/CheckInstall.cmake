cmake_minimum_required(VERSION 3.25)
# Installs into a fresh prefix and looks at what arrived.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
include(GNUInstallDirs)
foreach(installed IN ITEMS ${CMAKE_INSTALL_BINDIR}/smiapp ${CMAKE_INSTALL_MANDIR}/man1/smiapp.1
                           ${CMAKE_INSTALL_DATAROOTDIR}/doc/smiapp/examples/smiapp-telnet.socket
                           ${CMAKE_INSTALL_DATAROOTDIR}/doc/smiapp/examples/smiapp-telnet@.service
                           ${CMAKE_INSTALL_DATAROOTDIR}/doc/smiapp/examples/smiapp.inetd)
  if(NOT EXISTS ${PREFIX}/${installed})
    message(FATAL_ERROR "${installed} is not installed; cmake --install said:\n${output}")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/${CMAKE_INSTALL_BINDIR}/smiapp --version
  RESULT_VARIABLE result OUTPUT_VARIABLE version)
if(NOT result EQUAL 0 OR NOT version MATCHES "^smiapp [0-9]")
  message(FATAL_ERROR "the installed smiapp does not run: ${result} ${version}")
endif()
# Installed without its debugging information, unless asked to keep it.
execute_process(COMMAND ${READELF} -W --section-headers ${PREFIX}/${CMAKE_INSTALL_BINDIR}/smiapp
  RESULT_VARIABLE result OUTPUT_VARIABLE sections)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "readelf cannot read the installed smiapp")
endif()
if(STRIPPED AND sections MATCHES "\\.debug_info|\\.symtab")
  file(SIZE ${PREFIX}/${CMAKE_INSTALL_BINDIR}/smiapp size)
  message(FATAL_ERROR "the installed smiapp is not stripped (${size} bytes)")
endif()
file(REMOVE_RECURSE ${PREFIX})
message(STATUS "installed: ${CMAKE_INSTALL_BINDIR}/smiapp, ${CMAKE_INSTALL_MANDIR}/man1/smiapp.1, the examples for serving callers")

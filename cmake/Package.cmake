# The Debian package, smiapp_<version>_<arch>.deb, made by CPack's DEB
# generator from what this build installs under /usr (scripts/package sets it
# up): the program, its manual page compressed as Debian keeps them, the
# service units of the link, the web page's files, and the copyright, of the
# console font above all. The package's dependencies are worked out from the
# program by dpkg-shlibdeps (Debian's dpkg-dev), and SDL2, which the window
# loads when it opens, is named as well.
set(SMIAPP_PACKAGE_WEB_DIR "" CACHE PATH "The web page's files as its build installs them, for the package")
set(SMIAPP_PACKAGE_MAINTAINER "smiapp maintainers <maintainers@example.org>" CACHE STRING
    "The package's maintainer, as Debian writes one")
if(NOT EXISTS "${SMIAPP_PACKAGE_WEB_DIR}/index.html")
  message(FATAL_ERROR "SMIAPP_PACKAGE_WEB_DIR must name the web page's installed files (scripts/package does)")
endif()

set(package_doc ${CMAKE_INSTALL_DATADIR}/doc/smiapp)

# Compressed with no time stamp in them, so that a rebuild gives the same bytes.
string(TIMESTAMP package_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
# Made from this source, it is a native package: its changelog is changelog.gz.
configure_file(${PROJECT_SOURCE_DIR}/doc/changelog.in ${PROJECT_BINARY_DIR}/package/changelog @ONLY)
set(compressed)
foreach(pair IN ITEMS "doc/smiapp.1|smiapp.1.gz" "${PROJECT_BINARY_DIR}/package/changelog|changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  cmake_path(ABSOLUTE_PATH from BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/package/${to}
    COMMAND gzip -9 -n -c ${from} > ${PROJECT_BINARY_DIR}/package/${to}
    DEPENDS ${from} VERBATIM)
  list(APPEND compressed ${PROJECT_BINARY_DIR}/package/${to})
endforeach()
add_custom_target(package_documents ALL DEPENDS ${compressed})

install(FILES ${PROJECT_BINARY_DIR}/package/smiapp.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/package/changelog.gz doc/copyright DESTINATION ${package_doc})
install(DIRECTORY ${SMIAPP_PACKAGE_WEB_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/smiapp/web)
# The link's units, where systemd finds them (inetd's line is among the examples).
list(TRANSFORM SMIAPP_CALLER_UNITS PREPEND ${PROJECT_BINARY_DIR}/doc/ OUTPUT_VARIABLE units)
install(FILES ${units} DESTINATION /lib/systemd/system)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME smiapp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "${SMIAPP_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET host_window)
  get_target_property(sdl_version host_window SMIAPP_SDL2_VERSION)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= ${sdl_version})")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[ShadeMesh International BBS application generator
The text-mode program a bulletin-board operator runs to apply to the SMi
mail network: it shows the network's logo and rules, asks its questions on
three form screens and writes the application report named after the board.
It runs in a Unix terminal of at least 80x25, in a window of its own
(--window), or as a web page whose files are in /usr/share/smiapp/web.]=])
include(CPack)

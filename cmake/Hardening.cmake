# Debian's hardening, as dpkg-buildflags gives a package: the stack protector,
# FORTIFY's checked string and I/O functions, a read-only relocation table
# bound at start, and a position-independent executable; each where the
# compiler and linker take it. The sanitizers and the fuzzers check more than
# these do, and WebAssembly has no use for them: their builds go without.
option(SMIAPP_HARDEN "Build with Debian's hardening flags (off under the sanitizers, the fuzzers and in the web build)" ON)
set(SMIAPP_HARDENED OFF)
if(NOT SMIAPP_HARDEN OR EMSCRIPTEN OR SMIAPP_SANITIZE OR SMIAPP_FUZZ)
  return()
endif()
set(SMIAPP_HARDENED ON)

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

# -Wall brings -Wformat, which -Wformat-security needs; -Werror makes it an error.
set(CMAKE_REQUIRED_FLAGS -Wformat)
foreach(flag IN ITEMS -fstack-protector-strong -fstack-clash-protection -Wformat-security)
  string(MAKE_C_IDENTIFIER "SMIAPP_HAS${flag}" known)
  check_cxx_compiler_flag(${flag} ${known})
  if(${known})
    add_compile_options(${flag})
  endif()
endforeach()
unset(CMAKE_REQUIRED_FLAGS)

# FORTIFY works only where the optimiser runs, and a level already chosen
# (CXXFLAGS from dpkg-buildflags, or the compiler's own) is left as it is.
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
if(NOT build_type STREQUAL "DEBUG" AND NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}" MATCHES "_FORTIFY_SOURCE")
  add_compile_definitions(_FORTIFY_SOURCE=2)
endif()

foreach(flag IN ITEMS "LINKER:-z,relro" "LINKER:-z,now")
  string(MAKE_C_IDENTIFIER "SMIAPP_LINKS${flag}" known)
  check_linker_flag(CXX ${flag} ${known})
  if(${known})
    add_link_options(${flag})
  endif()
endforeach()

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

cmake_minimum_required(VERSION 3.25)
# The read-by-read bus that the poll's fast-forward is checked against is the
# tests' alone: none of its code is in the program. BINARY is the file to look
# through (the program, or the tests' own, the control).

execute_process(COMMAND ${NM} --demangle ${BINARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed OR NOT symbols MATCHES "pc::Machine::ReadBus")
  message(FATAL_ERROR "Could not read the machine's symbols from ${BINARY}")
endif()
string(REGEX MATCHALL "[^\n]*(ReadByRead[A-Za-z]*::|ReadByRead\\(|Vga::StatusAt)[^\n]*" hits "${symbols}")
if(hits)
  list(GET hits 0 first)
  message(FATAL_ERROR "${BINARY} holds the read-by-read reference: ${first}")
endif()
message(STATUS "${BINARY}: no read-by-read reference among its symbols")

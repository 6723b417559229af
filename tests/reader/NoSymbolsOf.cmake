# Fails when the program PROGRAM holds a symbol that matches FORBIDDEN (an extended regular
# expression over the demangled names; whole words only when WHOLE_WORDS is set), naming the
# first ten. WHAT says what such symbols belong to. The program must hold a symbol that holds
# the text PRESENT (of PRESENT_WHAT), or its symbol table cannot be read and the check would
# pass unseen.
#   cmake -DNM=<nm> -DPROGRAM=<program> -DFORBIDDEN=<regex> [-DWHOLE_WORDS=ON] -DWHAT=<text>
#         -DPRESENT=<text> -DPRESENT_WHAT=<text> -P NoSymbolsOf.cmake
set(grep_options -E)
if(WHOLE_WORDS)
  list(APPEND grep_options -w)
endif()
execute_process(COMMAND ${NM} -C ${PROGRAM}
                COMMAND grep ${grep_options} "${FORBIDDEN}"
                OUTPUT_VARIABLE found RESULTS_VARIABLE results)
list(GET results 0 nm_result)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${PROGRAM}")
endif()
if(found)
  string(REGEX MATCHALL "[^\n]+" lines "${found}")
  list(LENGTH lines count)
  list(SUBLIST lines 0 10 first)
  list(JOIN first "\n  " shown)
  message(FATAL_ERROR "${PROGRAM} holds ${count} symbols of ${WHAT}, among them:\n  ${shown}")
endif()
execute_process(COMMAND ${NM} -C ${PROGRAM} COMMAND grep -c -F "${PRESENT}"
                OUTPUT_VARIABLE present_symbols OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT present_symbols GREATER 0)
  message(FATAL_ERROR "${PROGRAM} lists no symbols of ${PRESENT_WHAT}; the check cannot see it")
endif()
message(STATUS "${PROGRAM} holds no symbol of ${WHAT}")

# Fails when the program PROGRAM carries a command registration of Korva4's main window: the
# command registry, or a part's registration function over Korva4's workspace. Veltrum has its
# own menus; a registration here means a file it links pulled Korva4's commands in beside the
# code it shares (a unity batch, a library that holds both).
#   cmake -DNM=<nm> -DPROGRAM=<program> -P NoKorvaCommands.cmake
execute_process(COMMAND ${NM} -C ${PROGRAM}
                COMMAND grep -E "korva::CommandRegistry|korva::(un)?register[A-Za-z]*\\(korva::Workspace&"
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
  message(FATAL_ERROR "${PROGRAM} carries ${count} symbols of Korva4's commands, among them:\n  ${shown}")
endif()
# The shared update code must still be there, or the check looks at the wrong program.
execute_process(COMMAND ${NM} -C ${PROGRAM} COMMAND grep -c -F "korva::IsUpdateCheckDue"
                OUTPUT_VARIABLE update_symbols OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT update_symbols GREATER 0)
  message(FATAL_ERROR "${PROGRAM} lists no symbols of the update code; the check cannot see it")
endif()
message(STATUS "${PROGRAM} carries no command of Korva4's")

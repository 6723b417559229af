# Fails when the program PROGRAM holds a symbol of the element model (its records, its arena,
# its file reader and writer). Veltrum shares the platform, controls, the reader and the update
# code with Korva4, and nothing of the element: a symbol of it here means some file Veltrum
# links reaches into the model again, and with it the model's whole state and its reset.
#   cmake -DNM=<nm> -DPROGRAM=<program> -P NoElementModel.cmake
# Whole names only (grep -w): TElementHeader would be another name, korva::TElement::... is the
# record.
execute_process(COMMAND ${NM} -C ${PROGRAM}
                COMMAND grep -E -w "LoadElement|SaveElement|TElement|RecordArena|ReadElementStream"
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
  message(FATAL_ERROR "${PROGRAM} links ${count} symbols of the element model, among them:\n  ${shown}")
endif()
# A program without its symbol table would pass unseen: the reader's window must be listed.
execute_process(COMMAND ${NM} -C ${PROGRAM} COMMAND grep -c -F "reader::ReaderWindow::ReaderWindow"
                OUTPUT_VARIABLE window_symbols OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT window_symbols GREATER 0)
  message(FATAL_ERROR "${PROGRAM} lists no symbols of the reader; the check cannot see it")
endif()
message(STATUS "${PROGRAM} links no symbol of the element model")

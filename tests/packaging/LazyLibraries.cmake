# Fails when a program links a document library (libzip, libxml2,
# libxlsxwriter) instead of opening it on first use: loading them and what
# they load takes about a third of the start of tavrik-check, which a plain
# text file does not need.
#   cmake -DPROGRAMS="a|b" -DOBJDUMP=objdump -P LazyLibraries.cmake

string(REPLACE "|" ";" programs "${PROGRAMS}")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${OBJDUMP}" -p "${program}" OUTPUT_VARIABLE headers
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${OBJDUMP} -p ${program} failed")
  endif()
  string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
  if(NOT needed)
    message(FATAL_ERROR "${program}: no needed libraries found")
  endif()
  foreach(entry IN LISTS needed)
    if(entry MATCHES "lib(zip|xml2|xlsxwriter)\\.so")
      message(SEND_ERROR "${program} links ${CMAKE_MATCH_0}, which it should open on first use")
    endif()
  endforeach()
endforeach()

# Fails when a program carries an empty or relative entry in its run-time
# library search path (DT_RUNPATH or DT_RPATH): the dynamic loader takes such
# an entry against the current directory, so the program would load
# libraries from wherever it is started. Checks the programs as built and as
# installed (into STAGE).
#   cmake -DPROGRAMS="a|b" -DBUILD_DIR=dir -DSTAGE=dir -P RunPaths.cmake

function(check_search_path program)
  file(READ_ELF "${program}" RPATH rpath RUNPATH runpath CAPTURE_ERROR error)
  if(error)
    message(FATAL_ERROR "${program}: ${error}")
  endif()
  foreach(kind IN ITEMS RPATH RUNPATH)
    string(TOLOWER "${kind}" variable)
    set(value "${${variable}}")
    if(value STREQUAL "")
      continue()
    endif()
    string(REPLACE ":" ";" entries "${value}")
    foreach(entry IN LISTS entries)
      if(NOT entry MATCHES "^(/|\\$ORIGIN|\\$\\{ORIGIN\\})")
        message(SEND_ERROR "${program}: ${kind} \"${value}\" has the entry \"${entry}\", "
                           "which the loader reads against the current directory")
        break()
      endif()
    endforeach()
  endforeach()
endfunction()

string(REPLACE "|" ";" programs "${PROGRAMS}")
foreach(program IN LISTS programs)
  check_search_path("${program}")
endforeach()

file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${STAGE}"
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
foreach(program IN LISTS programs)
  get_filename_component(name "${program}" NAME)
  check_search_path("${STAGE}/bin/${name}")
endforeach()
file(REMOVE_RECURSE "${STAGE}")

# Shared build helpers.

# Warnings for our own targets; third-party headers come in as system includes.
function(tavrik_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive-)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  endif()
endfunction()

# Fails the configuration when a source of the given folder includes a Qt header.
function(tavrik_forbid_qt dir)
  file(GLOB_RECURSE sources "${dir}/*.h" "${dir}/*.hpp" "${dir}/*.cpp")
  foreach(src IN LISTS sources)
    file(STRINGS "${src}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z]|Qt[A-Za-z]*/)")
    if(hits)
      message(FATAL_ERROR "${src} includes Qt (${hits}); the engine must stay free of Qt.")
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
endfunction()

# A library the target opens on its first use (files/LazyLibrary.h) instead
# of linking it: its headers, found by pkg-config as `module`, and the
# SONAME of the library found, as the definition `macro`.
function(tavrik_lazy_library target module macro)
  target_include_directories(${target} PRIVATE
    "$<TARGET_PROPERTY:PkgConfig::${module},INTERFACE_INCLUDE_DIRECTORIES>")
  list(GET ${module}_LINK_LIBRARIES 0 link)
  file(REAL_PATH "${link}" library)
  execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${library}" OUTPUT_VARIABLE headers)
  string(REGEX MATCH "SONAME +([^\n ]+)" found "${headers}")
  set(soname "${CMAKE_MATCH_1}")
  if(NOT soname)
    message(FATAL_ERROR "No SONAME in ${library}")
  endif()
  target_compile_definitions(${target} PRIVATE ${macro}="${soname}")
  # The package depends on it by hand: dpkg-shlibdeps sees only what is linked.
  set_property(GLOBAL APPEND PROPERTY TAVRIK_LAZY_LIBRARIES "${library}")
endfunction()

# The Debian packages of the libraries opened on first use, for the .deb's
# dependencies; none where dpkg does not know them.
function(tavrik_lazy_packages out)
  get_property(libraries GLOBAL PROPERTY TAVRIK_LAZY_LIBRARIES)
  list(REMOVE_DUPLICATES libraries)
  set(packages "")
  foreach(library IN LISTS libraries)
    execute_process(COMMAND dpkg -S "${library}" OUTPUT_VARIABLE owner ERROR_QUIET
                    RESULT_VARIABLE failed)
    if(NOT failed AND owner MATCHES "^([^:]+):")
      list(APPEND packages "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES packages)
  list(JOIN packages ", " joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

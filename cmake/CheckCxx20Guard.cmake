# cmake -DCXX=<compiler> -DROOT=<source tree> -DWORK=<dir> -P CheckCxx20Guard.cmake
#
# Compiles every public header of the tree (<lib>/include/<lib>/, not internal/) alone
# with -std=c++17 and checks that the first diagnostic is the one that says C++20 is
# needed: no error or warning from inside a header comes before it.
set(message "these headers need C++20: compile with -std=c++20")
file(GLOB include_dirs LIST_DIRECTORIES true "${ROOT}/*/include")
set(flags -std=c++17 -fsyntax-only -Wfatal-errors)
foreach(dir IN LISTS include_dirs)
  list(APPEND flags -I${dir})
endforeach()
file(GLOB_RECURSE headers RELATIVE "${ROOT}" "${ROOT}/*/include/*.hpp")
file(MAKE_DIRECTORY "${WORK}")
set(checked 0)
set(failures "")
foreach(path IN LISTS headers)
  # <lib>/include/<lib>/..., internals left out
  if(NOT path MATCHES "^([^/]+)/include/([^/]+)/(.*)$" OR NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2
     OR CMAKE_MATCH_3 MATCHES "(^|/)internal/")
    continue()
  endif()
  string(REGEX REPLACE "^[^/]+/include/" "" header "${path}")
  string(MAKE_C_IDENTIFIER "${header}" stem)
  set(source "${WORK}/${stem}.cpp")
  file(WRITE "${source}" "#include <${header}>\n")
  execute_process(COMMAND ${CXX} ${flags} ${source} OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
  string(REGEX MATCH ": (fatal error|error|warning): [^\n]*" first "${out}")
  string(REGEX REPLACE "^: " "" first "${first}")
  string(FIND "${first}" "${message}" at)
  if(rc EQUAL 0 OR at EQUAL -1 OR NOT first MATCHES "^(fatal )?error: ")
    string(APPEND failures "<${header}>: first diagnostic \"${first}\"\n")
  endif()
  math(EXPR checked "${checked} + 1")
endforeach()
if(failures)
  message(FATAL_ERROR "headers that do not stop an older standard with the C++20 message:\n${failures}")
endif()
message(STATUS "${checked} public headers refuse -std=c++17 with the C++20 message first")

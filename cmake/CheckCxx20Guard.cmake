# cmake -DCXX=<compiler> -DROOT=<source tree> -DWORK=<dir> -P CheckCxx20Guard.cmake
#
# Compiles every public header of the tree (<lib>/include/<lib>/, not internal/) alone
# with -std=c++17 and with -std=gnu++17 (g++ 12's default) and checks that the compiler
# stops at once: the first diagnostic is the one that says C++20 is needed, and the only
# other is the fatal stop right after it; no error or warning from inside a header.
set(message "these headers need C++20: compile with -std=c++20")
set(stop "compilation stops here")
file(GLOB include_dirs LIST_DIRECTORIES true "${ROOT}/*/include")
set(flags -fsyntax-only)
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
  foreach(standard IN ITEMS c++17 gnu++17)
    execute_process(COMMAND ${CXX} -std=${standard} ${flags} ${source}
                    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
    string(REGEX MATCHALL ": (fatal error|error|warning): [^\n]*" diagnostics "${out}")
    list(LENGTH diagnostics count)
    set(first "")
    set(second "")
    if(count GREATER 0)
      list(GET diagnostics 0 first)
    endif()
    if(count GREATER 1)
      list(GET diagnostics 1 second)
    endif()
    string(FIND "${first}" "${message}" at)
    string(FIND "${second}" "${stop}" stopped)
    if(rc EQUAL 0 OR NOT count EQUAL 2 OR at EQUAL -1 OR NOT first MATCHES "^: error: "
       OR stopped EQUAL -1 OR NOT second MATCHES "^: fatal error: ")
      string(APPEND failures "<${header}> -std=${standard}: ${count} diagnostics, first \"${first}\"\n")
    endif()
  endforeach()
  math(EXPR checked "${checked} + 1")
endforeach()
if(failures)
  message(FATAL_ERROR "headers that do not stop an older standard at once with the C++20 message:\n${failures}")
endif()
message(STATUS "${checked} public headers stop -std=c++17 and -std=gnu++17 at once with the C++20 message")

# Checks over the public headers of a library (<lib>/include/<lib>/, internal/ left out),
# built as ordinary targets of the tree, so that ninja compiles them in parallel with
# the rest and ccache keeps them; a failure fails the build. Included by checks/.
#
#   libs_add_header_checks(<lib>)
#
# gives:
#   - <lib>_headers_alone: an object library of one generated translation unit per
#     header, which includes that header and nothing else, compiled with the warnings a
#     user may turn on (LIBS_STRICT_WARNINGS) as errors;
#   - <lib>_use_<header>: a program per header, checks/<lib>/<header>.cpp, which includes
#     that header alone, uses its main operations (instantiating the main templates, so
#     that warnings inside them show too) and links with the library: a function the
#     header declares but only another header defines fails the link. Compiled like
#     the library (same optimisation), with the same warnings as errors.
#   - <lib>_header_checks: builds all of them.
# A public header without its use file fails the test <lib>.header_checks.uses.
include_guard(GLOBAL)

set(LIBS_STRICT_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Wpedantic -Werror)

function(libs_add_header_checks lib)
  set(include_dir ${PROJECT_SOURCE_DIR}/${lib}/include)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${include_dir} ${include_dir}/${lib}/*.hpp)
  list(FILTER headers EXCLUDE REGEX "(^|/)internal/")
  list(SORT headers)
  add_custom_target(${lib}_header_checks ALL)

  set(alone_dir ${CMAKE_CURRENT_BINARY_DIR}/${lib}_alone)
  set(alone_sources "")
  set(missing "")
  foreach(header IN LISTS headers)
    string(REGEX REPLACE "^${lib}/(.*)\\.hpp$" "\\1" path "${header}")
    string(MAKE_C_IDENTIFIER "${path}" stem)
    # Written only when its text changes, so a reconfigure rebuilds nothing.
    file(CONFIGURE OUTPUT ${alone_dir}/${stem}.cpp CONTENT "#include <${header}>\n")
    list(APPEND alone_sources ${alone_dir}/${stem}.cpp)

    set(use ${CMAKE_CURRENT_SOURCE_DIR}/${lib}/${path}.cpp)
    if(NOT EXISTS ${use})
      list(APPEND missing "<${header}>")
      continue()
    endif()
    set(exe ${lib}_use_${stem})
    add_executable(${exe} ${use})
    target_link_libraries(${exe} PRIVATE ${lib}::${lib} ${ARGN})
    target_compile_options(${exe} PRIVATE ${LIBS_STRICT_WARNINGS})
    add_dependencies(${lib}_header_checks ${exe})
  endforeach()

  if(alone_sources)
    add_library(${lib}_headers_alone OBJECT ${alone_sources})
    target_link_libraries(${lib}_headers_alone PRIVATE ${lib}::${lib})
    # Nothing is instantiated here: no code to optimise.
    target_compile_options(${lib}_headers_alone PRIVATE ${LIBS_STRICT_WARNINGS} -O0)
    add_dependencies(${lib}_header_checks ${lib}_headers_alone)
  endif()

  if(missing)
    list(JOIN missing " " missing)
    add_test(NAME ${lib}.header_checks.uses
             COMMAND ${CMAKE_COMMAND} -E echo "public headers without a use in checks/${lib}/: ${missing}")
    set_tests_properties(${lib}.header_checks.uses PROPERTIES LABELS ${lib} FAIL_REGULAR_EXPRESSION "without")
  else()
    add_test(NAME ${lib}.header_checks.uses
             COMMAND ${CMAKE_COMMAND} -E echo "every public header of ${lib} has its use in checks/${lib}/")
    set_tests_properties(${lib}.header_checks.uses PROPERTIES LABELS ${lib})
  endif()
endfunction()

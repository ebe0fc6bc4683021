# Checks over the public headers of a library (<lib>/include/<lib>/, internal/ left out),
# built as ordinary targets of the tree, so that ninja compiles them in parallel with the
# rest and ccache keeps them; a failure fails the build. Included by checks/.
#
#   libs_add_header_checks(<lib> [<link target>...])
#
# For each header <lib>/<path>.hpp:
#   - its use, checks/<lib>/<path>.cpp, becomes the program <lib>_use_<path>, linked with
#     the library (and the link targets given). A use includes that header first and no
#     other header of the tree, and calls the header's main operations, instantiating its
#     main templates: it compiles the header alone, warnings inside the templates show,
#     and a function the header declares but only another header defines fails the link.
#   - a header without a use is compiled alone all the same, from a generated translation
#     unit that includes it and nothing else (object library <lib>_headers_alone).
# Both compile with the warnings a user may turn on (LIBS_STRICT_WARNINGS) as errors, and
# with the test programs' options (-O0 in a plain tree) and no debug information: the
# parsing and instantiation are the work, the optimiser's warnings are left to the
# libraries' own builds, and nobody debugs these programs.
# <lib>_header_checks builds them all. The test <lib>.header_checks.uses fails while a
# header has no use, or a use includes something of the tree before or beside its header.
include_guard(GLOBAL)

set(LIBS_STRICT_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Wpedantic -Werror)

function(libs_add_header_checks lib)
  set(include_dir ${PROJECT_SOURCE_DIR}/${lib}/include)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${include_dir} ${include_dir}/${lib}/*.hpp)
  list(FILTER headers EXCLUDE REGEX "(^|/)internal/")
  list(SORT headers)
  # What a use may include besides its header: the standard library and the system.
  file(GLOB tree_dirs LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/*/include)
  list(TRANSFORM tree_dirs REPLACE "/include$" "")
  list(JOIN tree_dirs "|" tree_names)
  add_custom_target(${lib}_header_checks ALL)

  set(alone_sources "")
  set(problems "")
  foreach(header IN LISTS headers)
    string(REGEX REPLACE "^${lib}/(.*)\\.hpp$" "\\1" path "${header}")
    string(MAKE_C_IDENTIFIER "${path}" stem)
    set(use ${CMAKE_CURRENT_SOURCE_DIR}/${lib}/${path}.cpp)
    if(NOT EXISTS ${use})
      list(APPEND problems "<${header}> has no use checks/${lib}/${path}.cpp")
      # Written only when its text changes, so a reconfigure rebuilds nothing.
      file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${lib}_alone/${stem}.cpp CONTENT "#include <${header}>\n")
      list(APPEND alone_sources ${CMAKE_CURRENT_BINARY_DIR}/${lib}_alone/${stem}.cpp)
      continue()
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${use})
    file(STRINGS ${use} includes REGEX "^[ \t]*#[ \t]*include")
    list(GET includes 0 first)
    list(FILTER includes INCLUDE REGEX "[<\"](${tree_names})/")
    if(NOT first MATCHES "^#include <${header}>$" OR NOT includes STREQUAL first)
      list(APPEND problems "checks/${lib}/${path}.cpp must include <${header}> first and no other header of the tree")
    endif()
    set(exe ${lib}_use_${stem})
    add_executable(${exe} ${use})
    target_link_libraries(${exe} PRIVATE ${lib}::${lib} ${ARGN})
    target_compile_options(${exe} PRIVATE ${LIBS_STRICT_WARNINGS} ${libs_test_options} -g0)
    add_dependencies(${lib}_header_checks ${exe})
  endforeach()

  if(alone_sources)
    add_library(${lib}_headers_alone OBJECT ${alone_sources})
    target_link_libraries(${lib}_headers_alone PRIVATE ${lib}::${lib} ${ARGN})
    target_compile_options(${lib}_headers_alone PRIVATE ${LIBS_STRICT_WARNINGS} ${libs_test_options} -g0)
    add_dependencies(${lib}_header_checks ${lib}_headers_alone)
  endif()

  if(problems)
    list(JOIN problems "; " problems)
    add_test(NAME ${lib}.header_checks.uses COMMAND ${CMAKE_COMMAND} -E echo "header checks: ${problems}")
    set_tests_properties(${lib}.header_checks.uses PROPERTIES LABELS ${lib} FAIL_REGULAR_EXPRESSION "header checks:")
  else()
    add_test(NAME ${lib}.header_checks.uses
             COMMAND ${CMAKE_COMMAND} -E echo "every public header of ${lib} is compiled and linked alone by its use")
    set_tests_properties(${lib}.header_checks.uses PROPERTIES LABELS ${lib})
  endif()
endfunction()

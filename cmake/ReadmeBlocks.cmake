# The readme.* tests: every C++ code block of the pages a user or a maintainer reads
# (README.md, <folder>/README.md, docs/**/*.md and <folder>/docs/**/*.md) is compiled with
# -Werror, linked against every library and run; each page is one CTest test
# "readme.<page>" (README.md is readme.README, brelloc/README.md readme.brelloc,
# docs/development.md readme.docs.development). Included once by the top-level
# CMakeLists.txt; docs/development.md says how to write a block.
#
# Blocks are extracted at configure time (readme_blocks.awk) into <build>/readme/<page>/,
# one program per block, so the build compiles them in parallel and ccache keeps them.
# Every page is a configure dependency: editing one re-extracts it on the next build.
# A block that would not compile fails the build with the page's file and line.
include_guard(GLOBAL)

function(libs_add_readme_tests)
  if(NOT LIBS_TESTING OR NOT LIBS_README_TESTS)
    return()
  endif()
  find_program(LIBS_AWK NAMES awk mawk gawk)
  if(NOT LIBS_AWK)
    message(WARNING "no awk found: the readme.* tests are left out")
    return()
  endif()
  set(src ${PROJECT_SOURCE_DIR})
  set(script ${LIBS_CMAKE_DIR}/readme_blocks.awk)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})

  # The pages: every README.md at the top or one folder down and every .md file under the
  # top docs/ folder or a library's; build trees inside the source folder are passed over.
  # The globs are checked again at every build, so a new page is found then.
  file(GLOB pages CONFIGURE_DEPENDS LIST_DIRECTORIES false ${src}/README.md ${src}/*/README.md)
  foreach(folder IN ITEMS docs orlith/docs ${libs_all})
    if(NOT folder MATCHES "docs$")
      set(folder ${folder}/docs)
    endif()
    file(GLOB_RECURSE docs CONFIGURE_DEPENDS ${src}/${folder}/*.md)
    list(APPEND pages ${docs})
  endforeach()
  list(SORT pages)

  # The extractor itself, on a page that holds every kind of block.
  add_test(NAME readme_blocks.extract
    COMMAND ${CMAKE_COMMAND} -DAWK=${LIBS_AWK} -DSCRIPT=${script}
            -DOUT=${CMAKE_BINARY_DIR}/readme/extract-test
            -P ${LIBS_CMAKE_DIR}/readme_blocks_test/check.cmake)
  set_tests_properties(readme_blocks.extract PROPERTIES LABELS readme)
  # The runner reports a block whose program fails (and so fails its page).
  find_program(LIBS_FALSE false)
  if(LIBS_FALSE)
    add_test(NAME readme_blocks.failing_block
      COMMAND ${CMAKE_COMMAND} -DPAGE=page.md -DRUN_DIR=${CMAKE_BINARY_DIR}/readme/run-test
              "-DBLOCKS=3=${CMAKE_COMMAND}|7=${LIBS_FALSE}" "-DPROBLEMS=9: a problem"
              -P ${LIBS_CMAKE_DIR}/ReadmeBlocksRun.cmake)
    set_tests_properties(readme_blocks.failing_block PROPERTIES LABELS readme
      PASS_REGULAR_EXPRESSION "page.md:9: a problem\npage.md:7: the block's program ended with 1\n.*page.md: 2 problem")
  endif()

  set(libraries orlith ${LIBS_CONFIGURED})
  set(link "")
  foreach(lib IN LISTS libraries)
    list(APPEND link ${lib}::${lib})
  endforeach()

  foreach(page IN LISTS pages)
    file(RELATIVE_PATH rel ${src} ${page})
    string(REGEX MATCH "^[^/]+" top ${rel})
    if(EXISTS ${src}/${top}/CMakeCache.txt OR top MATCHES "^build")
      continue()
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page})
    # readme.<path with / as . and without .md>, <folder>/README.md as readme.<folder>.
    string(REGEX REPLACE "\\.md$" "" name ${rel})
    string(REGEX REPLACE "/README$" "" name ${name})
    string(REPLACE "/" "." name ${name})
    string(MAKE_C_IDENTIFIER ${name} id)
    set(out ${CMAKE_BINARY_DIR}/readme/${name})
    set(fresh ${out}/extract)
    file(REMOVE_RECURSE ${fresh})
    file(MAKE_DIRECTORY ${fresh})
    execute_process(
      COMMAND ${LIBS_AWK} -v page=${rel} -v out=${fresh} -f ${script} ${page}
      OUTPUT_VARIABLE manifest RESULT_VARIABLE result)
    if(NOT result STREQUAL "0")
      message(FATAL_ERROR "extracting the code blocks of ${rel} failed")
    endif()
    string(REPLACE "\n" ";" manifest "${manifest}")

    set(blocks "")
    set(problems "")
    set(missing "")
    set(labels readme)
    if(top IN_LIST libraries)
      list(APPEND labels ${top})
    endif()
    foreach(entry IN LISTS manifest)
      if(entry MATCHES "^cpp ([0-9]+) ([0-9]+)$")
        set(index ${CMAKE_MATCH_1})
        set(line ${CMAKE_MATCH_2})
        set(target readme_${id}_${index})
        # Only a changed block is written again, so only it compiles again.
        file(COPY_FILE ${fresh}/b${index}.cpp ${out}/b${index}.cpp ONLY_IF_DIFFERENT)
        list(APPEND blocks ${line} ${target})
      elseif(entry MATCHES "^needs (.+)$")
        # A header of a library this tree was not configured with: the page waits for it.
        set(folder ${CMAKE_MATCH_1})
        if(folder IN_LIST libs_all AND NOT folder IN_LIST libraries)
          list(APPEND missing ${folder})
        endif()
      elseif(entry MATCHES "^bad ([0-9]+) (.+)$")
        set(label ${CMAKE_MATCH_2})
        if(label STREQUAL "(none)")
          set(label "a code block without a label")
        else()
          set(label "a code block labelled '${label}'")
        endif()
        list(APPEND problems "${CMAKE_MATCH_1}: ${label} is not checked: label C++ code cpp (compiled and run), other blocks text, sh, bash, console or cmake")
      elseif(entry MATCHES "^unclosed ([0-9]+)$")
        list(APPEND problems "${CMAKE_MATCH_1}: a code block that is never closed")
      endif()
    endforeach()
    file(REMOVE_RECURSE ${fresh})
    # Blocks that the page no longer has.
    file(GLOB old ${out}/b*.cpp)
    foreach(file IN LISTS old)
      string(REGEX MATCH "[0-9]+\\.cpp$" index ${file})
      string(REGEX REPLACE "\\.cpp$" "" index ${index})
      if(NOT readme_${id}_${index} IN_LIST blocks)
        file(REMOVE ${file})
      endif()
    endforeach()
    if(missing)
      message(STATUS "readme.${name} left out: it needs ${missing}, not configured in this tree")
      continue()
    endif()

    set(programs "")
    list(LENGTH blocks n)
    set(i 0)
    while(i LESS n)
      list(GET blocks ${i} line)
      math(EXPR j "${i} + 1")
      list(GET blocks ${j} target)
      math(EXPR i "${i} + 2")
      string(REGEX MATCH "[0-9]+$" index ${target})
      add_executable(${target} ${out}/b${index}.cpp)
      target_link_libraries(${target} PRIVATE ${link})
      # Compiled like the test programs (LIBS_TEST_OPTIONS: -O0 in a plain tree, which
      # takes a third less time than the libraries' -O2), with every warning an error.
      target_compile_options(${target} PRIVATE ${libs_test_options} -Werror)
      set_target_properties(${target} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${out} OUTPUT_NAME line${line})
      list(APPEND programs "${line}=$<TARGET_FILE:${target}>")
    endwhile()
    list(JOIN programs "|" programs)
    list(JOIN problems "|" problems)
    add_test(NAME readme.${name}
      COMMAND ${CMAKE_COMMAND} -DPAGE=${rel} -DRUN_DIR=${out}/run
              "-DBLOCKS=${programs}" "-DPROBLEMS=${problems}"
              -P ${LIBS_CMAKE_DIR}/ReadmeBlocksRun.cmake)
    set_tests_properties(readme.${name} PROPERTIES LABELS "${labels}" TIMEOUT ${LIBS_TEST_TIMEOUT})
  endforeach()
endfunction()

if(LIBS_TESTING)
  # On in a plain tree; a tree configured without examples (the sanitized one) leaves
  # the blocks to the plain tree.
  option(LIBS_README_TESTS "compile and run the C++ code blocks of the READMEs and docs/" ${LIBS_BUILD_EXAMPLES})
endif()
libs_add_readme_tests()

# Runs the C++ blocks of one page for its readme.* test (cmake -P).
#   -DPAGE=<page>  -DRUN_DIR=<scratch directory>
#   -DBLOCKS=<line>=<program>|...   the page's compiled blocks, by the line of their fence
#   -DPROBLEMS=<message>|...        blocks that were not accepted (bad label, unclosed fence)
# Each program runs in an empty directory of its own with no input and must exit 0.
# Every block runs, so that one report names every failing block of the page.
set(failures "")
string(REPLACE "|" ";" problems "${PROBLEMS}")
foreach(problem IN LISTS problems)
  list(APPEND failures "${PAGE}:${problem}")
endforeach()

string(REPLACE "|" ";" blocks "${BLOCKS}")
set(count 0)
foreach(block IN LISTS blocks)
  string(REGEX MATCH "^([0-9]+)=(.*)$" _ "${block}")
  set(line ${CMAKE_MATCH_1})
  set(program ${CMAKE_MATCH_2})
  set(dir ${RUN_DIR}/line${line})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  message("== ${PAGE}:${line}")
  if(NOT EXISTS ${program})
    list(APPEND failures "${PAGE}:${line}: the block's program was not built")
    continue()
  endif()
  execute_process(COMMAND ${program}
    WORKING_DIRECTORY ${dir}
    INPUT_FILE /dev/null
    TIMEOUT 120
    RESULT_VARIABLE result)
  if(NOT result STREQUAL "0")
    list(APPEND failures "${PAGE}:${line}: the block's program ended with ${result}")
  endif()
  math(EXPR count "${count} + 1")
endforeach()

if(failures)
  foreach(failure IN LISTS failures)
    message(NOTICE "${failure}")
  endforeach()
  list(LENGTH failures n)
  message(FATAL_ERROR "${PAGE}: ${n} problem(s)")
endif()
message("${PAGE}: ${count} block(s) ran")

# How a library of this tree declares itself; included once by the top-level CMakeLists.txt.
#
#   libs_add_library(<name>
#     [INTERFACE]                   header-only: no shared object
#     [SOURCES <file>...]           default: every src/*.cpp of the folder
#     [DESCRIPTION <text>]          one line for the pkg-config file
#     [LINK <target>...]            public link dependencies besides orlith::orlith
#     [PRIVATE_INCLUDE <dir>...]    private include directories (e.g. generated headers)
#     [DEPENDENCIES <package>...]   packages the installed config finds first (find_dependency)
#     [MODULES <file>...]           Find modules installed beside the config for those packages
#     [PKGCONFIG_REQUIRES <module>...]  pkg-config modules the .pc file requires
#     [TEST_ARGS <arg>...])         extra arguments for gtest_discover_tests
#
# gives:
#   - the target <name>::<name> (real name libs_<name>; output lib<name>.so),
#     with include/ as its public headers;
#   - install rules: include/<name>/ headers, lib<name>.so, a CMake package <name>
#     (lib/cmake/<name>/) exporting <name>::<name>, and lib/pkgconfig/<name>.pc;
#   - when testing is on: tests/CMakeLists.txt if the folder has one, otherwise one
#     binary <name>_tests of every tests/*.cpp (see libs_add_test);
#   - when LIBS_BUILD_BENCH is on: bench/ if it has a CMakeLists.txt.
# Every library except orlith itself depends on orlith::orlith.
include_guard(GLOBAL)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(LIBS_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(libs_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "INTERFACE" "DESCRIPTION"
    "SOURCES;LINK;PRIVATE_INCLUDE;DEPENDENCIES;MODULES;PKGCONFIG_REQUIRES;TEST_ARGS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "libs_add_library(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(target libs_${name})
  set(link ${arg_LINK})
  set(dependencies ${arg_DEPENDENCIES})
  set(pc_requires ${arg_PKGCONFIG_REQUIRES})
  if(NOT name STREQUAL "orlith")
    list(PREPEND link orlith::orlith)
    list(PREPEND dependencies orlith)
    list(PREPEND pc_requires orlith)
  endif()

  if(arg_INTERFACE)
    set(scope INTERFACE)
    add_library(${target} INTERFACE)
  else()
    set(scope PUBLIC)
    set(sources ${arg_SOURCES})
    if(NOT sources)
      file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
    endif()
    add_library(${target} SHARED ${sources})
    # Installed, a library finds liborlith.so beside itself, wherever the prefix is.
    set_target_properties(${target} PROPERTIES
      OUTPUT_NAME ${name}
      VERSION ${PROJECT_VERSION}
      SOVERSION ${PROJECT_VERSION_MAJOR}
      INSTALL_RPATH "$ORIGIN")
    if(arg_PRIVATE_INCLUDE)
      target_include_directories(${target} PRIVATE ${arg_PRIVATE_INCLUDE})
    endif()
  endif()
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  add_library(${name}::${name} ALIAS ${target})
  target_include_directories(${target} ${scope}
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${target} ${scope} cxx_std_20)
  target_link_libraries(${target} ${scope} ${link})

  # Installation: headers, library, CMake package, pkg-config file.
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(TARGETS ${target} EXPORT ${name}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
  install(EXPORT ${name}Targets NAMESPACE ${name}:: DESTINATION ${package_dir})

  set(LIB_NAME ${name})
  set(LIB_FIND_DEPENDENCIES "")
  foreach(dep IN LISTS dependencies)
    string(APPEND LIB_FIND_DEPENDENCIES "find_dependency(${dep})\n")
  endforeach()
  configure_package_config_file(${LIBS_CMAKE_DIR}/PackageConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${name}Config.cmake INSTALL_DESTINATION ${package_dir})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${name}ConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}Config.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/${name}ConfigVersion.cmake ${arg_MODULES}
    DESTINATION ${package_dir})

  # The .pc file finds its prefix from its own place, so the install can be moved.
  set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  file(RELATIVE_PATH to_prefix /root/${pc_dir} /root)
  string(REGEX REPLACE "/$" "" to_prefix "${to_prefix}")
  set(LIB_PC_PREFIX "\${pcfiledir}/${to_prefix}")
  set(LIB_DESCRIPTION "${arg_DESCRIPTION}")
  list(JOIN pc_requires " " LIB_PC_REQUIRES)
  if(arg_INTERFACE)
    set(LIB_PC_LIBS "")
  else()
    set(LIB_PC_LIBS "-L\${libdir} -l${name}")
  endif()
  # The headers need C++20; every other .pc requires orlith's, which says so once.
  set(LIB_PC_CFLAGS "")
  if(name STREQUAL "orlith")
    string(APPEND LIB_PC_LIBS " -pthread")
    set(LIB_PC_CFLAGS "-std=c++20 ")
  endif()
  configure_file(${LIBS_CMAKE_DIR}/package.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc DESTINATION ${pc_dir})

  if(LIBS_TESTING AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
      add_subdirectory(tests)
    else()
      file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
      libs_add_test(${name} tests ${tests} TEST_ARGS ${arg_TEST_ARGS})
    endif()
  endif()
  if(LIBS_BUILD_BENCH AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/bench/CMakeLists.txt)
    add_subdirectory(bench)
  endif()
endfunction()

# GoogleTest's and GoogleMock's headers take about three seconds of every test file's
# compile. They are precompiled once for all the test programs of the tree (twice where
# some compile OPTIMIZED, with other flags), each program reusing the header of the
# object library that has the same flags. (rapidcheck's, which a quarter of the test
# files include, made the whole no quicker.)
function(libs_test_pch name)
  if(TARGET ${name})
    return()
  endif()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/${name}.cpp CONTENT "// the test programs' precompiled header\n")
  add_library(${name} OBJECT ${PROJECT_BINARY_DIR}/${name}.cpp)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  if(ARGN)
    target_compile_options(${name} PRIVATE ${ARGN})
  endif()
endfunction()

# libs_add_shards(<prefix> <count> COMMAND <arg>... [ENVIRONMENT <var=value>...]
#                 [PROPERTIES <property> <value>...])
# <count> CTest tests "<prefix><i>" (i from 1), each running COMMAND, a GoogleTest
# program, with GoogleTest's sharding variables set so that it runs the i-th of <count>
# shards of its tests, with ENVIRONMENT besides and the test properties given.
function(libs_add_shards prefix count)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "COMMAND;ENVIRONMENT;PROPERTIES")
  foreach(shard RANGE 1 ${count})
    math(EXPR index "${shard} - 1")
    set(env GTEST_TOTAL_SHARDS=${count} GTEST_SHARD_INDEX=${index} ${arg_ENVIRONMENT})
    add_test(NAME ${prefix}${shard} COMMAND ${arg_COMMAND})
    set_tests_properties(${prefix}${shard} PROPERTIES ${arg_PROPERTIES} ENVIRONMENT "${env}")
  endforeach()
endfunction()

# libs_add_test(<lib> <name> <source>... [OPTIMIZED] [THREADS_AFTER_FORK <filter>]
#               [TEST_ARGS <arg>...])
# One GoogleTest binary <lib>_<name> linked with the library, GoogleTest, GoogleMock and
# rapidcheck and compiled with LIBS_TEST_OPTIONS, or like the library when OPTIMIZED;
# each test is registered with CTest as "<lib>.<Suite>.<Test>", labelled <lib>, with a
# time limit of LIBS_TEST_TIMEOUT seconds. With LIBS_TEST_SHARDS=N the binary is
# registered instead as N tests "<lib>.<name>.shard<i>", each running every N-th of its
# tests in one process (GoogleTest's sharding): a sanitized process takes a tenth of a
# second or more to start and to check for leaks at exit, which over one process per
# test is most of a sanitized run, and tests that share a process also show what one
# leaves behind for the next.
#
# THREADS_AFTER_FORK names the tests (a GoogleTest filter, such as "Fork.*:Suite.Test")
# that start threads in a child they make with fork while other threads run. Under
# ThreadSanitizer such a child dies as it starts its first thread unless TSAN_OPTIONS
# has die_after_fork=0: in a ThreadSanitizer tree these tests run with it appended to
# TSAN_OPTIONS (sharded, as tests "<lib>.<name>.threads_after_fork<i>" of their own). The
# other tests keep ThreadSanitizer's default, under which a process that goes on
# starting threads after it was taken for a forked child (a clone that the
# ThreadSanitizer runtime handles as a fork) dies and fails its test.
function(libs_add_test lib name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "OPTIMIZED" "THREADS_AFTER_FORK" "TEST_ARGS")
  set(exe ${lib}_${name})
  # Where the test programs take no options of their own (a sanitized tree), an OPTIMIZED
  # one compiles with the others' flags and shares their header.
  if(arg_OPTIMIZED AND libs_test_options)
    set(pch libs_test_pch_optimized)
    libs_test_pch(${pch})
  else()
    set(pch libs_test_pch)
    libs_test_pch(${pch} ${libs_test_options})
  endif()
  add_executable(${exe} ${arg_UNPARSED_ARGUMENTS})
  target_precompile_headers(${exe} REUSE_FROM ${pch})
  # CTest starts the binary once per test. Linked position-dependent, it applies next to
  # no relocations as it starts (those of the libraries' symbols): under the sanitizers,
  # whose check records fill tens of megabytes of data with addresses, that halves the
  # start of a large test binary.
  set_target_properties(${exe} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_link_libraries(${exe} PRIVATE ${lib}::${lib} GTest::gtest_main GTest::gmock rapidcheck)
  # Test helpers that every library's tests share.
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/orlith/tests/support)
  if(NOT arg_OPTIMIZED)
    target_compile_options(${exe} PRIVATE ${libs_test_options})
  endif()
  set(properties TIMEOUT ${LIBS_TEST_TIMEOUT} LABELS ${lib})
  # The tests that start threads in a forked child, apart from the others.
  set(after_fork "")
  set(others_env "")
  set(others_filter "")
  if(arg_THREADS_AFTER_FORK AND LIBS_SANITIZE MATCHES "(^|,)thread(,|$)")
    set(after_fork ${arg_THREADS_AFTER_FORK})
    set(after_fork_env "TSAN_OPTIONS=string_append::die_after_fork=0")
    set(others_env "GTEST_FILTER=-${after_fork}")
    set(others_filter TEST_FILTER "-${after_fork}")
  endif()
  if(LIBS_TEST_SHARDS GREATER 0)
    # The tests after a fork wait on many children in turn, and one of them (taskarn's
    # table over the kinds of fork) takes longer than any shard of the others: they run
    # in a quarter as many shards, which leaves it nearly alone in its own, and come
    # first, since CTest starts the tests of a tree that has no timings yet in the order
    # they were added, and one started last holds up the end.
    if(after_fork)
      math(EXPR after_fork_shards "(${LIBS_TEST_SHARDS} + 3) / 4")
      libs_add_shards(${lib}.${name}.threads_after_fork ${after_fork_shards}
        COMMAND ${exe} --gtest_filter=${after_fork}
        PROPERTIES ${properties} ENVIRONMENT_MODIFICATION ${after_fork_env})
    endif()
    libs_add_shards(${lib}.${name}.shard ${LIBS_TEST_SHARDS} COMMAND ${exe}
      ENVIRONMENT ${others_env} PROPERTIES ${properties})
    return()
  endif()
  gtest_discover_tests(${exe}
    TEST_PREFIX "${lib}."
    ${others_filter}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties}
    ${arg_TEST_ARGS})
  if(after_fork)
    gtest_discover_tests(${exe}
      TEST_PREFIX "${lib}."
      TEST_FILTER "${after_fork}"
      DISCOVERY_TIMEOUT 60
      PROPERTIES ${properties} ENVIRONMENT_MODIFICATION ${after_fork_env}
      ${arg_TEST_ARGS})
  endif()
endfunction()

# libs_test_group(<target> <group> <source>...)
# Compiles the named sources of test binary <target> as one translation unit (a CMake
# unity group, a generated file that includes them in turn). The test files of a
# library instantiate the same templates (the same map, printer and parser types)
# each on its own; in one group that work and the parsing of the headers is done once,
# which is most of a test file's compile time. File and line numbers in diagnostics and
# sanitizer reports stay those of the test files. The files of a group must not declare
# the same file-scope name (an anonymous-namespace helper, a macro) differently, and a
# group should stay at a few files so that no single job holds the build back. Sources
# in no group compile on their own, as before.
function(libs_test_group target group)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
endfunction()

# libs_add_compile_fail_test(<lib> <name> <source> <regex> [NOT <regex>])
# A CTest test "<lib>.compile_fail.<name>" that compiles <source> (syntax only) against
# the library's and orlith's headers and passes when the compiler's output matches
# <regex>, the message a user should see, and does not match the NOT regex (say, the
# errors that would follow from deeper inside the library).
function(libs_add_compile_fail_test lib name source regex)
  # Only the compiler runs here, the same command in any tree: a sanitized tree leaves
  # these to the plain one.
  if(LIBS_SANITIZE)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "NOT" "")
  cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set(test ${lib}.compile_fail.${name})
  add_test(NAME ${test}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only
            -I${PROJECT_SOURCE_DIR}/${lib}/include -I${PROJECT_SOURCE_DIR}/orlith/include
            ${source})
  set_tests_properties(${test} PROPERTIES
    LABELS ${lib} TIMEOUT ${LIBS_TEST_TIMEOUT} PASS_REGULAR_EXPRESSION "${regex}")
  if(arg_NOT)
    set_tests_properties(${test} PROPERTIES FAIL_REGULAR_EXPRESSION "${arg_NOT}")
  endif()
endfunction()

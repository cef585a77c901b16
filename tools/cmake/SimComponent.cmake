# Helpers shared by the component folders: one static library per component, sources globbed.

# sim_component(<target> [DEPS <targets...>] [SOURCES <files...>])
# Builds the listed sources, or else every .cpp under the calling folder, into the static library
# <target>; the project root is the include root, so headers are included by their path
# ("engine/base/Ref.h").
function(sim_component target)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # A sub-folder with a CMakeLists.txt of its own is another component (lib/platform/qt).
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list_file ${nested})
    get_filename_component(folder ${list_file} DIRECTORY)
    foreach(source ${sources})
      string(FIND "${source}" "${folder}/" at)
      if(at EQUAL 0)
        list(REMOVE_ITEM sources ${source})
      endif()
    endforeach()
  endforeach()
  if(NOT sources)
    # A component whose sources have not arrived yet still carries its include root and deps.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# sim_test(<name> <folder> [OWN_DISPLAY] [SHARDS <n>] [DEPS <targets...>])
# One GoogleTest executable per test folder; each test case becomes a ctest entry. OWN_DISPLAY
# runs it on a virtual X display of its own (tests/lib/own_display.py): for tests whose pointer
# and keyboard input must meet no other test's windows. SHARDS splits a long program into n
# entries <name>/shard-K, each running every n-th case in a process (and on a display) of its
# own: they run side by side, and each has the whole time limit.
function(sim_test name folder)
  cmake_parse_arguments(ARG "OWN_DISPLAY" "SHARDS" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  # A sub-folder with a CMakeLists.txt of its own builds its own tests (tests/runtime/debugger).
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${folder}/*/CMakeLists.txt)
  foreach(list_file ${nested})
    get_filename_component(subfolder ${list_file} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${subfolder}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  sim_test_headers(${name})
  set(environment "SIM_SOURCE_DIR=${PROJECT_SOURCE_DIR};SIM_BINARY_DIR=${PROJECT_BINARY_DIR}")
  set(display "")
  if(ARG_OWN_DISPLAY)
    set(display OWN_DISPLAY)
  endif()
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    sim_gtest_entry(${name} ${display})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    sim_gtest_entry(${name} ${display} ENTRY ${name}/shard-${index})
    set_tests_properties(${name}/shard-${index} PROPERTIES
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

# sim_gtest_entry(<executable> [OWN_DISPLAY] [ENTRY <ctest name>])
# One ctest entry runs the whole test program in one process (a process per case spent most of
# the suite's time starting sanitizer runtimes and GL contexts). Only failures are printed, each
# under its case's name, so ctest's output on failure still names the failing cases.
function(sim_gtest_entry name)
  cmake_parse_arguments(ARG "OWN_DISPLAY" "ENTRY" "" ${ARGN})
  if(NOT ARG_ENTRY)
    set(ARG_ENTRY ${name})
  endif()
  if(ARG_OWN_DISPLAY)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME ${ARG_ENTRY} COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/lib/own_display.py --
             $<TARGET_FILE:${name}> --gtest_brief=1)
  else()
    add_test(NAME ${ARG_ENTRY} COMMAND ${name} --gtest_brief=1)
  endif()
endfunction()

# sim_test_headers(<executable>)
# The test framework's headers are the largest part of every test file's parse: each test program
# reads them once, precompiled.
function(sim_test_headers name)
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
endfunction()

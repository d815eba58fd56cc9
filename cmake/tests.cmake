# Which tests the build has. BUILD_TESTING is on by CTest's convention. The
# tests come in three groups, each with an option: AUTO (the default) puts
# the group in where what it needs is found, ON requires that, and OFF
# leaves the group out. Configure says in one line for each group whether
# it is in, and why. The program builds whatever is missing.
include(CTest)
set(CYCLEFINDER_UNIT_TESTS AUTO CACHE STRING
    "The GoogleTest unit tests: AUTO (where GoogleTest and GoogleMock are found and link), ON or OFF")
set(CYCLEFINDER_END_TO_END_TESTS AUTO CACHE STRING
    "The tests that run the program from Python 3 scripts: AUTO (where Python 3 is found), ON or OFF")
set(CYCLEFINDER_MEMCHECK AUTO CACHE STRING "Tests under valgrind's memcheck: AUTO (where valgrind is found), ON or OFF")
foreach(option CYCLEFINDER_UNIT_TESTS CYCLEFINDER_END_TO_END_TESTS CYCLEFINDER_MEMCHECK)
  set_property(CACHE ${option} PROPERTY STRINGS AUTO ON OFF)
endforeach()

# Sets `choice` to AUTO, ON or OFF, from the value of the option `option`.
function(cyclefinder_test_choice option choice)
  if(${option} STREQUAL "AUTO")
    set(${choice} AUTO PARENT_SCOPE)
  elseif(${option})
    set(${choice} ON PARENT_SCOPE)
  else()
    set(${choice} OFF PARENT_SCOPE)
  endif()
endfunction()

# Sets `variable` to whether the group `what` is in, and says so: `found` is
# whether what the group needs was found, `have` names what was found and
# `lack` what was not. ON without it fails the configure.
function(cyclefinder_test_group variable what option found have lack)
  cyclefinder_test_choice(${option} choice)
  if(choice STREQUAL "OFF")
    message(STATUS "Tests: ${what} out: ${option}=${${option}}")
    set(${variable} OFF PARENT_SCOPE)
  elseif(found)
    message(STATUS "Tests: ${what} in: ${have}")
    set(${variable} ON PARENT_SCOPE)
  elseif(choice STREQUAL "ON")
    message(FATAL_ERROR "${option}=${${option}}, but ${lack}")
  else()
    message(STATUS "Tests: ${what} out: ${lack}")
    set(${variable} OFF PARENT_SCOPE)
  endif()
endfunction()

set(cyclefinder_unit_tests OFF)
set(cyclefinder_end_to_end OFF)
set(cyclefinder_memcheck OFF)
if(NOT BUILD_TESTING)
  message(STATUS "Tests: none: BUILD_TESTING=OFF")
  return()
endif()

# The unit tests need GoogleTest and GoogleMock, built for the compiler's
# standard library: a test program must link with them.
cyclefinder_test_choice(CYCLEFINDER_UNIT_TESTS choice)
set(found OFF)
if(NOT choice STREQUAL "OFF")
  find_package(GTest QUIET)
  find_package(Threads)
  if(GTest_FOUND AND TARGET GTest::gmock AND TARGET GTest::gtest_main AND Threads_FOUND)
    include(CheckCXXSourceCompiles)
    include(CMakePushCheckState)
    cmake_push_check_state(RESET)
    set(CMAKE_REQUIRED_LIBRARIES GTest::gmock GTest::gtest_main Threads::Threads)
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles([[
#include <gmock/gmock.h>
#include <gtest/gtest.h>
TEST(Links, WithGoogleMock) { EXPECT_THAT(1, testing::Eq(1)); }
]] CYCLEFINDER_GOOGLETEST_LINKS)
    cmake_pop_check_state()
    set(found ${CYCLEFINDER_GOOGLETEST_LINKS})
    set(lack "a test program does not link with the GoogleTest found, ${GTest_DIR}")
  else()
    set(lack "no GoogleTest with GoogleMock found (libgtest-dev and libgmock-dev on Debian)")
  endif()
endif()
cyclefinder_test_group(cyclefinder_unit_tests "unit tests" CYCLEFINDER_UNIT_TESTS "${found}"
                       "GoogleTest ${GTest_VERSION}" "${lack}")

# The scripts that run the program, the end-to-end tests, need Python 3.
cyclefinder_test_choice(CYCLEFINDER_END_TO_END_TESTS choice)
set(found OFF)
if(NOT choice STREQUAL "OFF")
  find_package(Python3 COMPONENTS Interpreter)
  set(found ${Python3_Interpreter_FOUND})
endif()
cyclefinder_test_group(cyclefinder_end_to_end "end-to-end tests" CYCLEFINDER_END_TO_END_TESTS "${found}"
                       "Python ${Python3_VERSION}" "no Python 3 found")

# memcheck runs the unit tests and the dialogue cases under valgrind, which
# runs programs of this machine built without a sanitizer.
if(CYCLEFINDER_SANITIZE)
  message(STATUS "Tests: memcheck out: a sanitizer build, whose program valgrind cannot run")
elseif(CMAKE_CROSSCOMPILING)
  message(STATUS "Tests: memcheck out: a cross build, whose program this machine's valgrind cannot run")
elseif(NOT cyclefinder_unit_tests AND NOT cyclefinder_end_to_end)
  message(STATUS "Tests: memcheck out: neither the unit tests nor the end-to-end tests are in")
else()
  cyclefinder_test_choice(CYCLEFINDER_MEMCHECK choice)
  if(NOT choice STREQUAL "OFF")
    find_program(VALGRIND valgrind)
  endif()
  cyclefinder_test_group(cyclefinder_memcheck "memcheck" CYCLEFINDER_MEMCHECK "${VALGRIND}" "${VALGRIND}"
                         "no valgrind found")
endif()

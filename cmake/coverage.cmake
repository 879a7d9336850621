# The coverage build (the coverage preset), for a person to read, not a gate:
# the counts of gcc's --coverage over the tests of this build, at the release
# sizes, and over those of the builds inside it (TAVORIN_COVERAGE_BUILDS,
# configure presets at the sizes of the sanitizer builds, and without SSE2
# as the portable build, whose line scan is another), reported by gcovr
# for the files of src/: lines and branches per file, the lines never run,
# and an HTML page, in coverage/ of this build (tests/coverage.sh).
#   cmake --workflow --preset coverage
# The test preset coverage runs the tests, from no counts, and
# coverage-report the report (label coverage-report).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL GNU)
  message(FATAL_ERROR "TAVORIN_COVERAGE: the counts are gcc's (gcov), not ${CMAKE_CXX_COMPILER_ID}'s")
endif()
find_program(TAVORIN_GCOVR gcovr)
if(NOT TAVORIN_GCOVR)
  message(FATAL_ERROR "TAVORIN_COVERAGE: gcovr is missing, which makes the report: apt-get install gcovr")
endif()
# The gcov of the compiler's own version and target reads its counts: g++-12
# has gcov-12, x86_64-w64-mingw32-g++ x86_64-w64-mingw32-gcov.
get_filename_component(compiler_dir ${CMAKE_CXX_COMPILER} DIRECTORY)
get_filename_component(compiler_name ${CMAKE_CXX_COMPILER} NAME)
string(REPLACE "g++" "gcov" gcov_name ${compiler_name})
find_program(TAVORIN_GCOV ${gcov_name} HINTS ${compiler_dir})
if(NOT TAVORIN_GCOV)
  message(FATAL_ERROR "TAVORIN_COVERAGE: ${gcov_name}, the gcov of ${compiler_name}, is missing")
endif()

set(coverage_script ${PROJECT_SOURCE_DIR}/tests/coverage.sh)
# The tests' counts start from none: the first test removes those of the runs
# before (every test of this build and of tests/ needs the fixture
# coverage-counts; the report does not, and reads them).
add_test(NAME coverage/zero COMMAND bash ${coverage_script} zero ${CMAKE_BINARY_DIR})
set_tests_properties(coverage/zero PROPERTIES FIXTURES_SETUP coverage-counts)

# The builds inside this one: each configured from its preset, built with
# this one, its tests run as one test here (those of the sanitizer builds:
# the packages, the install and the plain command are the release tests').
include(ExternalProject)
set(coverage_dirs ${CMAKE_BINARY_DIR})
foreach(build IN LISTS TAVORIN_COVERAGE_BUILDS)
  # The portable line scan's build means something on x86-64 only.
  if(build STREQUAL coverage-portable AND NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    message(STATUS "tavorin: no ${build} build inside the coverage build: this is no x86-64 machine")
    continue()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/${build})
  ExternalProject_Add(${build}
                      SOURCE_DIR ${PROJECT_SOURCE_DIR}
                      BINARY_DIR ${dir}
                      PREFIX ${CMAKE_BINARY_DIR}/external
                      CONFIGURE_COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${dir} --preset ${build}
                      BUILD_COMMAND ${CMAKE_COMMAND} --build ${dir}
                      INSTALL_COMMAND ""
                      BUILD_ALWAYS ON)
  add_test(NAME coverage/tests-of-${build} COMMAND bash ${coverage_script} tests ${dir})
  set_tests_properties(coverage/tests-of-${build} PROPERTIES FIXTURES_REQUIRED coverage-counts)
  list(APPEND coverage_dirs ${dir})
endforeach()

add_test(NAME coverage/report
         COMMAND bash ${coverage_script} report ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/coverage
                 "${TAVORIN_GCOVR}" "${TAVORIN_GCOV}" ${coverage_dirs})
set_tests_properties(coverage/report PROPERTIES LABELS coverage-report)

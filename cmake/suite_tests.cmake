# One ctest entry per GoogleTest suite ("Suite.*"), listed from the built program when ctest starts.
# A test process of the sanitizer build costs seconds to start and end, so an entry per test would
# spend most of the run starting processes; the tests of one suite share one process instead.
function(zuvo_add_suite_tests target)
  cmake_parse_arguments(arg "" "TIMEOUT" "" ${ARGN})
  set(listing_script "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  file(GENERATE OUTPUT "${listing_script}" CONTENT
"set(suite_program [==[$<TARGET_FILE:${target}>]==])
set(suite_timeout ${arg_TIMEOUT})
include([==[${CMAKE_SOURCE_DIR}/cmake/suite_tests_list.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${listing_script}")
endfunction()

# Runs inside ctest: adds an entry "Suite.*" for each suite that suite_program lists. A program that
# cannot list its tests becomes one failing entry, so the run cannot pass with no tests in it.
execute_process(COMMAND "${suite_program}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE listing_result TIMEOUT 120)
if(NOT listing_result EQUAL 0)
  add_test(TestListing "${suite_program}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" listing_lines "${listing}")
foreach(line IN LISTS listing_lines)
  # Suite lines start in the first column and end their name with a dot ("Suite." or, for typed
  # and value-parameterised suites, "Prefix/Suite/0.  # TypeParam = ...").
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${suite}.*" "${suite_program}" "--gtest_filter=${suite}.*")
    set_tests_properties("${suite}.*" PROPERTIES TIMEOUT ${suite_timeout})
  endif()
endforeach()

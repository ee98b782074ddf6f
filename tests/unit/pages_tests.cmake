# Host tests of the control panel pages' portable code: the status figures and
# the last automatic optimisation's line, the Optimize Now plan and profile files.
add_executable(tw_pages_tests pages_arithmetic_test.cpp pages_profile_test.cpp last_optimisation_line_test.cpp)
target_link_libraries(tw_pages_tests PRIVATE tw_pages_support tw_panel_core tw_core GTest::gtest_main)
gtest_discover_tests(tw_pages_tests DISCOVERY_TIMEOUT 60)

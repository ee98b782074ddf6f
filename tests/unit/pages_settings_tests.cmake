# Host tests of the settings pages' arithmetic and the Windows tuning switches.
add_executable(tw_pages_settings_tests pages_settings_test.cpp)
target_link_libraries(tw_pages_settings_tests PRIVATE tw_pages_core GTest::gtest_main)
gtest_discover_tests(tw_pages_settings_tests DISCOVERY_TIMEOUT 60)
